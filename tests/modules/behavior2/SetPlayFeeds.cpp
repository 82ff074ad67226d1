/*
 * Puts set-play inputs into a ModuleHarness, touching only representations the test has fed.
 * fedIfSet yields a null pointer for the others, which are skipped, while setRobot and advance use
 * fed and so need RobotPose and FrameInfo to be fed. The ball's relative position is worked out
 * from the robot pose at the moment of the call, so setRobot belongs before setBall wherever that
 * position matters.
 */
#include "SetPlayFeeds.h"

#include "support/ModuleLists.h"

namespace setplaytest
{
void fillDefaults(ModuleHarness& harness)
{
  if(FieldDimensions* field = harness.fedIfSet<FieldDimensions>())
    testsupport::setPlayingField(*field);
  if(Gamestate* gamestate = harness.fedIfSet<Gamestate>())
    gamestate->playmodeInt = playOn;
  if(FrameInfo* frame = harness.fedIfSet<FrameInfo>())
  {
    frame->timeMs = 100000;
    frame->time = 100.0;
  }
  if(PlayerInfo* player = harness.fedIfSet<PlayerInfo>())
  {
    player->isValid = true;
    player->unum = 2;
    player->teamInt = 0;
  }
  if(RobotPose* robot = harness.fedIfSet<RobotPose>())
    robot->confidence = 1.0;
  if(OppInfo* opponents = harness.fedIfSet<OppInfo>())
    opponents->oppTimeToBall = 100000.0;
  setBall(harness, 0.0, 0.0);
}

std::string processConfig(const std::vector<std::string>& lines)
{
  return testsupport::mainProcessConfig(lines);
}

void setRobot(ModuleHarness& harness, double x, double y, double rotation)
{
  harness.fed<RobotPose>().pose = Pose2D(rotation, x, y);
}

void setBall(ModuleHarness& harness, double x, double y)
{
  // Without a fed robot pose the default pose stands in.
  const RobotPose* robot = harness.fedIfSet<RobotPose>();
  const Pose2D pose = robot ? robot->pose : Pose2D();
  // Shifting comes before turning back by the robot's rotation. A robot at (1, 0) turned by pi/2
  // sees a ball at (1, 2) as (2, 0), straight ahead.
  const Vector2<> relative = (Vector2<>(x, y) - pose.translation).rotate(-pose.rotation);
  // The casts give both types one common base for the list; a null pointer stays null through the
  // cast, so the check below still works.
  for(BallPosData* ball : {static_cast<BallPosData*>(harness.fedIfSet<BallPos>()),
                           static_cast<BallPosData*>(harness.fedIfSet<LocalBallPos>())})
    if(ball)
    {
      ball->absPos = Vector2<>(x, y);
      ball->relativePos = relative;
      ball->confidence = 1.0;
    }
  if(BallPercept* percept = harness.fedIfSet<BallPercept>())
  {
    percept->pos = Vector3<>(relative.x, relative.y, 0.042);
    percept->updated = true;
    percept->confidence = 1.0;
  }
}

void advance(ModuleHarness& harness, int milliseconds)
{
  FrameInfo& frame = harness.fed<FrameInfo>();
  frame.timeMs += milliseconds;
  // Derived from the milliseconds so that both clocks agree: 20 ms after the defaults they read
  // 100020 and 100.02.
  frame.time = frame.timeMs / 1000.0;
  ++frame.frameNumber;
}
} // namespace setplaytest
