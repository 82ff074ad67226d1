#pragma once

// The world of the team-behaviour tests (BlockOpponent, Formation, Supporter,
// BeforeKickOff): a test keeps one World, feeds the representations its
// modules read (harness.setDefaults<RobotPose, BallPos>()) and writes the
// world into them before each cycle (feedWorld), so the ball as the robot
// sees it always follows the robot's current pose.

#include <vector>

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
#include "support/ModuleHarness.h"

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

/** Writes the world into every representation the harness feeds. */
void feedWorld(testsupport::ModuleHarness& harness, const World& world);

/** A standing robot at (x, y). */
OtherRobotsData::Robot robot(int unum, double x, double y);
/** A robot lying at (x, y) (upright z below 0.15). */
OtherRobotsData::Robot lyingRobot(int unum, double x, double y);
} // namespace formationtest
