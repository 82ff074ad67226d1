#pragma once

#include <vector>

#include "framework/Module.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/representations/TC_BeliefShareOut.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamComInfo.h"

// TeamComInfo is not read; requiring it schedules the multiplexer after the
// receiving transport.
MODULE(TeamComMux)
  REQUIRES(TC_BeliefShareOut)
  PROVIDES(TeamComDataOut)
END_MODULE

/**
 * Collects the outgoing channels into one chunk list: every chunk travels
 * with its channel id (channelBits bits) in front. The channel muxed first
 * goes first into the message, which keeps only the chunks that fit, so the
 * first channel rotates from cycle to cycle. Channel 0 is belief sharing.
 */
class TeamComMux : public TeamComMuxBase
{
public:
  void init() override;
  void update(TeamComDataOut& teamComDataOut) override;

private:
  void muxChannel(const std::vector<BitField*>& channel, unsigned id, TeamComDataOut& teamComDataOut);

  int channelBits = 1;
  unsigned startChannel = 0;
  std::vector<const std::vector<BitField*>*> channels; // index = channel id
  BitFieldPool chunks;                                 // what TeamComDataOut lists
};
