/*
 * Stands in for the modules that feed the ball locators and their neighbours: a test changes the
 * record behind inputs(), and the update() methods copy it into the representations when a cycle
 * runs. BallLocatorTest::cycle() moves the clock before it runs the harness, then checks that both
 * ball representations agree. The record is shared by the whole program, so a value set by one
 * test lasts until it is changed or the fixture resets it.
 */
#include "BallLocatorTestInputs.h"

#include <cmath>

#include "modules/modeling/representations/BallPos.h"

namespace trackingtest
{
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

// The single line "TrackingTestInputs BallPercept" gives "[main]\nTrackingTestInputs
// BallPercept\n"; an empty list leaves the section header alone.
std::string processConfig(const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  for(const std::string& line : lines)
    text += line + "\n";
  return text;
}

void BallLocatorTest::cycle(testsupport::ModuleHarness& harness)
{
  // The time goes first so that this cycle already sees it: the first one after a reset runs at 20
  // ms.
  inputs().timeMs += 20;
  harness.runCycles(1);
  const BallPos& shared = *harness.get<BallPos>();
  const LocalBallPos& local = *harness.get<LocalBallPos>();
  EXPECT_EQ(shared.relativePos, local.relativePos);
  EXPECT_EQ(shared.absPos, local.absPos);
  EXPECT_EQ(shared.confidence, local.confidence);
  EXPECT_EQ(shared.position, local.position);
  EXPECT_EQ(shared.velocity, local.velocity);
}

void BallLocatorTest::see(double x, double y)
{
  inputs().ballSeen = true;
  inputs().ball = Vector3<>(x, y, 0.0);
}

RobotPartPerceptPart headOf(int number, float distance, float horizontal, float vertical)
{
  RobotPartPerceptPart part;
  part.playerId = number;
  part.kind = RobotPartPerceptPart::head;
  part.distance = distance;
  part.horizontalAngle = horizontal;
  part.verticalAngle = vertical;
  return part;
}
} // namespace trackingtest

using trackingtest::inputs;

void TrackingTestInputs::update(FieldDimensions& field)
{
  // The simulator's field: 30 m x 20 m, lines 5 cm, a 1 m border.
  field.loaded = true;
  // The halves are written out, not computed, so a changed size needs its half changed too.
  field.fieldLength = 30.f;
  field.halfFieldLength = 15.f;
  field.fieldWidth = 20.f;
  field.halfFieldWidth = 10.f;
  field.borderStripWidth = 1.f;
  field.lineWidth = 0.05f;
  field.goalWidth = 2.1f;
}

void TrackingTestInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = inputs().timeMs;
  frameInfo.time = inputs().timeMs / 1000.0;
  // Counted in the representation, not in the record, so resetting the inputs does not restart it.
  ++frameInfo.frameNumber;
}

void TrackingTestInputs::update(PlayerInfo& playerInfo)
{
  playerInfo.isValid = true;
  playerInfo.unum = inputs().unum;
  playerInfo.teamInt = 0;
  playerInfo.penalized = inputs().penalized;
}

void TrackingTestInputs::update(Gamestate& gamestate)
{
  gamestate.playmodeInt = inputs().playMode;
}

void TrackingTestInputs::update(JointData& jointData)
{
  jointData.joints[0].angle = static_cast<float>(inputs().headYaw);
  jointData.joints[1].angle = static_cast<float>(inputs().headPitch);
}

void TrackingTestInputs::update(Odometry& odometry)
{
  odometry.pose = inputs().odometry;
}

void TrackingTestInputs::update(FallState& fallState)
{
  fallState.fallen = inputs().fallen;
}

void TrackingTestInputs::update(GroundContactState& contact)
{
  contact.contact = inputs().contact;
}

void TrackingTestInputs::update(BallPercept& ballPercept)
{
  ballPercept.updated = inputs().ballSeen;
  ballPercept.confidence = inputs().ballSeen ? 1.0 : 0.0;
  // Without a ball the last position stays in place, marked stale by updated = false and
  // confidence 0.
  if(inputs().ballSeen)
    ballPercept.pos = inputs().ball;
}

void TrackingTestInputs::update(BallPerceptPolar& ballPerceptPolar)
{
  ballPerceptPolar.seen = inputs().ballSeen;
  if(inputs().ballSeen)
  {
    const Vector3<>& b = inputs().ball;
    ballPerceptPolar.distance = static_cast<float>(std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    // In degrees: a ball at (1, 1, 0) gives 45 at a distance of 1.414 m. atan2 also copes with x =
    // 0.
    ballPerceptPolar.horizontalAngle = static_cast<float>(std::atan2(b.y, b.x) * 180.0 / 3.14159265358979323846);
  }
}

void TrackingTestInputs::update(RobotPartPercept& robotPartPercept)
{
  robotPartPercept.teammates.clear();
  robotPartPercept.opponents = inputs().opponentParts;
}

void TrackingTestInputs::update(RobotPose& robotPose)
{
  robotPose.pose = inputs().robotPose;
  robotPose.confidence = 1.0;
}

void TrackingTestInputs::update(LocalRobotPose& localRobotPose)
{
  localRobotPose.pose = inputs().robotPose;
  localRobotPose.confidence = 1.0;
}

void TrackingTestInputs::update(ReceivedBallPos& receivedBallPos)
{
  receivedBallPos.timeReceived = inputs().receivedTimes;
  receivedBallPos.ball = inputs().receivedBalls;
}

void TrackingTestInputs::update(LocalBallPos& localBallPos)
{
  // The record holds only the BallPosData part, so the cast assigns that base alone and not a
  // whole LocalBallPos.
  static_cast<BallPosData&>(localBallPos) = inputs().localBall;
}

MAKE_MODULE(TrackingTestInputs)
