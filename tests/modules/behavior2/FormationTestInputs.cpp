/*
 * Answers the modules' input requests from one process-wide record: a test writes to world(), and
 * the next cycle's updates copy the matching parts into the representations they provide. A few
 * values are derived on the way: the time in seconds, the fallen flag and the ball relative to the
 * robot. Nothing here resets the record, so what one test leaves behind reaches the next unless
 * that test assigns a fresh World.
 */
#include "FormationTestInputs.h"

#include "support/PlayingField.h"

namespace formationtest
{
World::World()
{
  testsupport::setPlayingField(field);
}

World& world()
{
  static World theWorld;
  return theWorld;
}

OtherRobotsData::Robot robot(int unum, double x, double y)
{
  OtherRobotsData::Robot r;
  r.unum = unum;
  r.pose = Pose2D(0.0, x, y);
  r.upright = Vector3<>(0.0, 0.0, 0.5);
  r.confidence = 1.0;
  return r;
}

OtherRobotsData::Robot lyingRobot(int unum, double x, double y)
{
  OtherRobotsData::Robot r = robot(unum, x, y);
  r.upright = Vector3<>(0.0, 0.5, 0.1);
  return r;
}

std::string worldLines(const std::vector<std::string>& representations)
{
  std::string text;
  for(const std::string& name : representations)
    text += "FormationWorld " + name + "\n";
  return text;
}
} // namespace formationtest

using formationtest::world;

namespace
{
void setBall(const Vector2<>& ball, BallPosData& r)
{
  r.absPos = ball;
  const Pose2D& pose = world().pose;
  // Shift first, then turn by minus the heading: with the robot at (1, 0) facing pi/2 and the ball
  // at (1, 2), the offset (0, 2) becomes (2, 0), straight ahead.
  r.relativePos = (ball - pose.translation).rotate(-pose.rotation);
  r.confidence = 1.0;
}
} // namespace

void FormationWorld::update(FieldDimensions& r)
{
  r = world().field;
}

void FormationWorld::update(FrameInfo& r)
{
  r.timeMs = world().timeMs;
  // Dividing by a double keeps the fraction: 100020 ms gives 100.02 s, where an integer division
  // would give 100.
  r.time = world().timeMs / 1000.0;
}

void FormationWorld::update(Gamestate& r)
{
  r.playmodeInt = world().playMode;
  r.ownKickOffTime = world().ownKickOffTime;
}

void FormationWorld::update(PlayerInfo& r)
{
  r.unum = world().unum;
  r.teamInt = 0;
  r.isValid = true;
}

void FormationWorld::update(FallState& r)
{
  r.orientation = world().fall;
  r.fallen = world().fall != FallOrientation::upright;
}

void FormationWorld::update(RobotPose& r)
{
  r.pose = world().pose;
  r.confidence = 1.0;
}

void FormationWorld::update(BallPos& r)
{
  setBall(world().ball, r);
}

void FormationWorld::update(LocalBallPos& r)
{
  setBall(world().ball, r);
}

void FormationWorld::update(OtherRobots& r)
{
  r.teammates = world().teammates;
  r.opponents = world().opponents;
}

void FormationWorld::update(LocalOtherRobots& r)
{
  r.teammates = world().localTeammates;
  r.opponents = world().opponents;
}

void FormationWorld::update(TeamRobotPose& r)
{
  r.pose = world().teamRobotPose;
}

void FormationWorld::update(TeamOtherRobots& r)
{
  r.teammates = world().teamTeammates;
}

void FormationWorld::update(BlockPosition& r)
{
  r = world().blockPosition;
}

void FormationWorld::update(PlayerRole& r)
{
  r.roleInt = world().role;
  r.pose = world().rolePose;
}

MAKE_MODULE(FormationWorld)
