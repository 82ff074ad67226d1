#include "modules/teamcom/TeamComDemux.h"

#include "modules/teamcom/IntBitField.h"

namespace
{
void publish(const std::vector<std::unique_ptr<BitField>>& channel, std::vector<BitField*>& chunks)
{
  chunks.clear();
  for(const std::unique_ptr<BitField>& chunk : channel)
    chunks.push_back(chunk.get());
}
} // namespace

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
    std::vector<std::unique_ptr<BitField>>* channel = id == 0 ? &channel0 : id == 1 ? &channel1 : nullptr;
    if(channel)
      channel->push_back(std::make_unique<BitField>(*chunk, channelBits, chunk->size() - channelBits));
  }
}

void TeamComDemux::update(TC_BeliefShareIn& beliefShareIn)
{
  publish(channel0, beliefShareIn.chunks);
}

void TeamComDemux::update(TC_FormationIn& formationIn)
{
  publish(channel1, formationIn.chunks);
}

MAKE_MODULE(TeamComDemux)
