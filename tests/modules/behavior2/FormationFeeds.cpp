/*
 * Copies a test's World into the input representations of the modules under test. feedWorld asks
 * the harness for each representation and skips those it does not feed, so one function serves
 * different module sets. Nothing is kept between calls, so a changed World takes effect only after
 * feedWorld is called again.
 */
#include "FormationFeeds.h"

#include "support/PlayingField.h"

namespace formationtest
{
World::World()
{
  testsupport::setPlayingField(field);
}

OtherRobotsData::Robot robot(int unum, double x, double y)
{
  OtherRobotsData::Robot r;
  r.unum = unum;
  r.pose = Pose2D(0.0, x, y);
  // The z part of 0.5 is above the 0.15 below which a robot counts as lying; lyingRobot replaces
  // it with 0.1.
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

namespace
{
void setBall(const World& world, BallPosData* r)
{
  if(!r)
    return;
  r->absPos = world.ball;
  // Shift first, then turn by the negative heading: with the robot at (1, 0) facing +y and the
  // ball at (1, 2), the difference (0, 2) becomes (2, 0), straight ahead.
  r->relativePos = (world.ball - world.pose.translation).rotate(-world.pose.rotation);
  r->confidence = 1.0;
}

void feedRobots(testsupport::ModuleHarness& harness, const World& world)
{
  if(OtherRobots* r = harness.fedIfSet<OtherRobots>())
  {
    r->teammates = world.teammates;
    r->opponents = world.opponents;
  }
  if(LocalOtherRobots* r = harness.fedIfSet<LocalOtherRobots>())
  {
    // Teammates come from a separate list so that a test can let the views disagree; opponents are
    // shared with OtherRobots.
    r->teammates = world.localTeammates;
    r->opponents = world.opponents;
  }
  if(TeamRobotPose* r = harness.fedIfSet<TeamRobotPose>())
    r->pose = world.teamRobotPose;
  if(TeamOtherRobots* r = harness.fedIfSet<TeamOtherRobots>())
    r->teammates = world.teamTeammates;
}
} // namespace

void feedWorld(testsupport::ModuleHarness& harness, const World& world)
{
  if(FieldDimensions* r = harness.fedIfSet<FieldDimensions>())
    *r = world.field;
  if(FrameInfo* r = harness.fedIfSet<FrameInfo>())
  {
    r->timeMs = world.timeMs;
    // The divisor is a double, which keeps the milliseconds: 100020 gives 100.02 s.
    r->time = world.timeMs / 1000.0;
  }
  if(Gamestate* r = harness.fedIfSet<Gamestate>())
  {
    r->playmodeInt = world.playMode;
    r->ownKickOffTime = world.ownKickOffTime;
  }
  if(PlayerInfo* r = harness.fedIfSet<PlayerInfo>())
  {
    r->unum = world.unum;
    r->teamInt = 0;
    r->isValid = true;
  }
  if(FallState* r = harness.fedIfSet<FallState>())
  {
    r->orientation = world.fall;
    // Derived from the orientation, so the two fields cannot contradict each other.
    r->fallen = world.fall != FallOrientation::upright;
  }
  if(RobotPose* r = harness.fedIfSet<RobotPose>())
  {
    r->pose = world.pose;
    r->confidence = 1.0;
  }
  setBall(world, harness.fedIfSet<BallPos>());
  setBall(world, harness.fedIfSet<LocalBallPos>());
  feedRobots(harness, world);
  if(BlockPosition* r = harness.fedIfSet<BlockPosition>())
    *r = world.blockPosition;
  if(PlayerRole* r = harness.fedIfSet<PlayerRole>())
  {
    r->roleInt = world.role;
    r->pose = world.rolePose;
  }
}
} // namespace formationtest
