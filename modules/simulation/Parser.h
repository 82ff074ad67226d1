#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/simulation/ParserState.h"
#include "modules/simulation/PerceptionReader.h"
#include "modules/simulation/representations/BallPerceptPolar.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/FlagPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/simulation/representations/ServerMessage.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"
#include "tools/monitor/MonitorConnectionPlugin.h"

class MonitorConnection;

MODULE(Parser)
  REQUIRES(ServerMessage)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(SimSparkLinePercept)
  PROVIDES(BallPerceptPolar)
  PROVIDES(FlagPercept)
  PROVIDES(GoalPercept)
  PROVIDES(RobotPartPercept)
  PROVIDES(SensorData)
  PROVIDES(ForceData)
  PROVIDES(FSRData)
  PROVIDES(HearMessage)
  PROVIDES(Groundtruth)
  PROVIDES(JointData)
END_MODULE

// Turns every server message into the robot's picture of itself and the game.
// execute parses the message into the working state (ParserState); the
// updates that follow in the same cycle publish it. A message that fails to
// parse still counts, and what was read before the error is published.
class Parser : public ParserBase
{
  /** The program's monitor connection (places robots and the ball), as published when the module was made. */
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  Parser();

  void init() override;
  void execute() override;

  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(Gamestate& gamestate) override;
  void update(SimSparkLinePercept& simSparkLinePercept) override;
  void update(BallPerceptPolar& ballPerceptPolar) override;
  void update(FlagPercept& flagPercept) override;
  void update(GoalPercept& goalPercept) override;
  void update(RobotPartPercept& robotPartPercept) override;
  void update(SensorData& sensorData) override;
  void update(ForceData& forceData) override;
  void update(FSRData& fsrData) override;
  void update(HearMessage& hearMessage) override;
  void update(Groundtruth& groundtruth) override;
  void update(JointData& jointData) override;

private:
  // The working state, with the side effects of a received player number.
  class State : public ParserState
  {
  public:
    explicit State(Parser& parser) : parser(parser) {}

  protected:
    void playerNumberReceived(int number) override;

  private:
    Parser& parser;
  };

  // Map nodes of the flags or goal posts that went out of view, kept for the
  // next one that comes into view: a changing view costs no allocation.
  struct SpareNodes
  {
    std::map<int, PolarObservation>::node_type nodes[4]; // one per id of the kind
    int count = 0;
  };

  void publishLandmarks(int first, std::map<int, PolarObservation>& target, SpareNodes& spare) const;

  bool parseGroundtruth = false;
  PerceptionReader reader;
  State state;
  SpareNodes spareFlagNodes;
  SpareNodes spareGoalNodes;
  // Texts of heard-message entries that were dropped, with their memory, for
  // the next entries: a changing number of heard messages costs no allocation.
  std::vector<std::string> spareTexts;
};
