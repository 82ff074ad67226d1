/*
 * Rebuilds the outgoing list on each update by walking the channels cyclically and copying every
 * chunk, id first, into a pool the list points into.
 */
#include "modules/teamcom/TeamComMux.h"

#include "modules/teamcom/IntBitField.h"

void TeamComMux::init()
{
  channelBits = 1;
  startChannel = 0;
  channels.clear();
  // The list itself is kept, so each update sees the chunks it holds then.
  channels.push_back(&getTC_BeliefShareOut()->chunks);
}

void TeamComMux::update(TeamComDataOut& teamComDataOut)
{
  teamComDataOut.chunks.clear();
  chunks.clear();
  const unsigned numOfChannels = static_cast<unsigned>(channels.size());
  if(numOfChannels == 0)
    return;
  // With three channels and startChannel 2 the order would be 2, 0, 1, and the next update would
  // start at 0.
  unsigned index = startChannel;
  do
  {
    muxChannel(*channels[index], index, teamComDataOut);
    index = (index + 1) % numOfChannels;
  } while(index != startChannel);
  startChannel = (startChannel + 1) % numOfChannels;
}

void TeamComMux::muxChannel(const std::vector<BitField*>& channel, unsigned id, TeamComDataOut& teamComDataOut)
{
  for(const BitField* chunk : channel)
  {
    // Pointers to earlier fields are already listed, so growing the pool must not move them.
    BitField& muxed = chunks.emplace_back(chunk->size() + channelBits);
    IntBitField(muxed, 0, channelBits).set(static_cast<int>(id));
    muxed.copyFrom(*chunk, channelBits);
    teamComDataOut.chunks.push_back(&muxed);
  }
}

MAKE_MODULE(TeamComMux)
