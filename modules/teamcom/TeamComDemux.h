#pragma once

#include "framework/Module.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/representations/TC_BeliefShareIn.h"
#include "modules/teamcom/representations/TC_FormationIn.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComInfo.h"

// TeamComInfo is not read; requiring it schedules the demultiplexer after the
// receiving transport.
MODULE(TeamComDemux)
  REQUIRES(TeamComDataIn)
  PROVIDES(TC_BeliefShareIn)
  PROVIDES(TC_FormationIn)
END_MODULE

/**
 * Sorts the received chunks by their channel id into the incoming channels,
 * as views without the id: channel 0 belief sharing, channel 1 formation
 * data. The views point into TeamComDataIn and are valid in this cycle only.
 */
class TeamComDemux : public TeamComDemuxBase
{
public:
  void init() override;
  void execute() override;
  void update(TC_BeliefShareIn& beliefShareIn) override;
  void update(TC_FormationIn& formationIn) override;

private:
  int channelBits = 1;
  BitFieldPool channel0;
  BitFieldPool channel1;
};
