#pragma once

// A stand-in provider for every input of the set plays, the goalie, the
// strikers and the opponent analysis (and of the kick skill behind them), fed
// from one record that a test fills before it runs cycles. Select it per
// representation in the module configuration, e.g. "SetPlayTestInputs RobotPose".

#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/behavior2/representations/BlockPosition.h"
#include "modules/behavior2/representations/FormationRole.h"
#include "modules/behavior2/representations/OppInfo.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "support/PlayingField.h"

namespace setplaytest
{
struct Inputs
{
  FieldDimensions fieldDimensions;
  Gamestate gamestate;
  PlayerInfo playerInfo;
  PlayerRole playerRole;
  FrameInfo frameInfo;
  FallState fallState;
  RobotPose robotPose;
  BallPos ballPos;
  LocalBallPos localBallPos;
  OtherRobots otherRobots;
  LocalOtherRobots localOtherRobots;
  OppInfo oppInfo;
  BallPercept ballPercept;
  ForceData forceData;
  SkillKickParameters skillKickParameters;
  SkillMoveToPosOutput skillMoveToPosOutput;
  SkillGetBallOutput skillGetBallOutput;
  SkillDribbleOutput skillDribbleOutput;
  FormationRole formationRole;
  BlockPosition blockPosition;
  TeamOtherRobots teamOtherRobots;
};

/** The record the stand-in publishes. */
Inputs& inputs();
/**
 * Fresh inputs: the simulator field (30 m x 20 m, goal 2.1 m wide, penalty
 * area 6 m x 1.8 m), play on at 100 s, player 2, robot upright at the centre
 * facing the opponent goal, the ball at the centre, no other robots.
 */
void reset();

/** A module configuration "[main]" with these lines. */
std::string processConfig(const std::vector<std::string>& lines);
/** The stand-in lines for these representations. */
std::vector<std::string> standIns(const std::vector<std::string>& representations);

/** A standing robot at a field position. */
using testsupport::robotAt;
/** The robot pose (field). */
void setRobot(double x, double y, double rotation = 0.0);
/** Both ball representations (and the percept) at a field position, as seen from the current robot pose. */
void setBall(double x, double y);
/** Advances the frame time by the given milliseconds. */
void advance(int milliseconds);
} // namespace setplaytest

MODULE(SetPlayTestInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(PlayerRole)
  PROVIDES(FrameInfo)
  PROVIDES(FallState)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(OppInfo)
  PROVIDES(BallPercept)
  PROVIDES(ForceData)
  PROVIDES(SkillKickParameters)
  PROVIDES(SkillMoveToPosOutput)
  PROVIDES(SkillGetBallOutput)
  PROVIDES(SkillDribbleOutput)
  PROVIDES(FormationRole)
  PROVIDES(BlockPosition)
  PROVIDES(TeamOtherRobots)
END_MODULE

class SetPlayTestInputs : public SetPlayTestInputsBase
{
public:
  void update(FieldDimensions& r) override { r = setplaytest::inputs().fieldDimensions; }
  void update(Gamestate& r) override { r = setplaytest::inputs().gamestate; }
  void update(PlayerInfo& r) override { r = setplaytest::inputs().playerInfo; }
  void update(PlayerRole& r) override { r = setplaytest::inputs().playerRole; }
  void update(FrameInfo& r) override { r = setplaytest::inputs().frameInfo; }
  void update(FallState& r) override { r = setplaytest::inputs().fallState; }
  void update(RobotPose& r) override { r = setplaytest::inputs().robotPose; }
  void update(BallPos& r) override { r = setplaytest::inputs().ballPos; }
  void update(LocalBallPos& r) override { r = setplaytest::inputs().localBallPos; }
  void update(OtherRobots& r) override { r = setplaytest::inputs().otherRobots; }
  void update(LocalOtherRobots& r) override { r = setplaytest::inputs().localOtherRobots; }
  void update(OppInfo& r) override
  {
    r.oppApproachSpeed = setplaytest::inputs().oppInfo.oppApproachSpeed;
    r.oppTimeToBall = setplaytest::inputs().oppInfo.oppTimeToBall;
  }
  void update(BallPercept& r) override { r = setplaytest::inputs().ballPercept; }
  void update(ForceData& r) override { r = setplaytest::inputs().forceData; }
  void update(SkillKickParameters& r) override { r = setplaytest::inputs().skillKickParameters; }
  void update(SkillMoveToPosOutput& r) override { r = setplaytest::inputs().skillMoveToPosOutput; }
  void update(SkillGetBallOutput& r) override { r = setplaytest::inputs().skillGetBallOutput; }
  void update(SkillDribbleOutput& r) override { r = setplaytest::inputs().skillDribbleOutput; }
  void update(FormationRole& r) override { r = setplaytest::inputs().formationRole; }
  void update(BlockPosition& r) override { r = setplaytest::inputs().blockPosition; }
  void update(TeamOtherRobots& r) override { r = setplaytest::inputs().teamOtherRobots; }
};
