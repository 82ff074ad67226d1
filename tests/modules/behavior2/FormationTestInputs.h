#pragma once

// World stand-in for the team-behaviour tests: one module that provides any
// subset of the inputs of BlockOpponent, Formation, Supporter and
// BeforeKickOff from one shared record, which a test fills before a cycle.

#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/behavior2/representations/BlockPosition.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"

namespace formationtest
{
struct World
{
  World();

  FieldDimensions field; // the simulated 30 x 20 m field
  int unum = 2;
  int playMode = PlayMode::playOn;
  int timeMs = 100000;
  int ownKickOffTime = 0;
  FallOrientation fall = FallOrientation::upright;
  Pose2D pose;                 // own pose, field coordinates
  Vector2<> ball;              // field coordinates
  std::vector<OtherRobotsData::Robot> teammates;
  std::vector<OtherRobotsData::Robot> opponents;
  std::vector<OtherRobotsData::Robot> localTeammates; // this robot's own view (LocalOtherRobots)
  Pose2D teamRobotPose;        // own pose as teammates echo it
  std::vector<OtherRobotsData::Robot> teamTeammates; // as teammates report them
  BlockPosition blockPosition; // for Formation without BlockOpponent
  int role = PlayerRole::supporter;
  Pose2D rolePose;             // supporter target
};

/** The record the stand-in reads; reset it in SetUp. */
World& world();

/** A standing robot at (x, y). */
OtherRobotsData::Robot robot(int unum, double x, double y);
/** A robot lying at (x, y) (upright z below 0.15). */
OtherRobotsData::Robot lyingRobot(int unum, double x, double y);

/** Module-configuration lines "FormationWorld <name>" for each representation. */
std::string worldLines(const std::vector<std::string>& representations);
} // namespace formationtest

MODULE(FormationWorld)
  PROVIDES(FieldDimensions)
  PROVIDES(FrameInfo)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(FallState)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(TeamRobotPose)
  PROVIDES(TeamOtherRobots)
  PROVIDES(BlockPosition)
  PROVIDES(PlayerRole)
END_MODULE

class FormationWorld : public FormationWorldBase
{
public:
  void update(FieldDimensions& r) override;
  void update(FrameInfo& r) override;
  void update(Gamestate& r) override;
  void update(PlayerInfo& r) override;
  void update(FallState& r) override;
  void update(RobotPose& r) override;
  void update(BallPos& r) override;
  void update(LocalBallPos& r) override;
  void update(OtherRobots& r) override;
  void update(LocalOtherRobots& r) override;
  void update(TeamRobotPose& r) override;
  void update(TeamOtherRobots& r) override;
  void update(BlockPosition& r) override;
  void update(PlayerRole& r) override;
};
