/*
 * Splits each received chunk in execute into a leading channel id and a view of the remaining
 * bits, which the updates then publish as pointers into the two pools.
 */
#include "modules/teamcom/TeamComDemux.h"

#include "modules/teamcom/IntBitField.h"

void TeamComDemux::init()
{
  channelBits = 1;
}

void TeamComDemux::execute()
{
  channel0.clear();
  channel1.clear();
  for(BitField* chunk : getTeamComDataIn()->chunks)
  {
    // A chunk too short to hold a channel id belongs to no channel.
    if(chunk->size() < channelBits)
      continue;
    const int id = IntBitField(*chunk, 0, channelBits).get();
    BitFieldPool* channel = id == 0 ? &channel0 : id == 1 ? &channel1 : nullptr;
    // With channelBits 1, a 9-bit chunk gives an 8-bit view starting at bit 1.
    if(channel)
      channel->emplace_back(*chunk, channelBits, chunk->size() - channelBits);
  }
}

void TeamComDemux::update(TC_BeliefShareIn& beliefShareIn)
{
  beliefShareIn.chunks.clear();
  channel0.appendTo(beliefShareIn.chunks);
}

void TeamComDemux::update(TC_FormationIn& formationIn)
{
  formationIn.chunks.clear();
  channel1.appendTo(formationIn.chunks);
}

MAKE_MODULE(TeamComDemux)
