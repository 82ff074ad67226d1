/*
 * Fills the representations a ModuleHarness feeds to the world-model modules, so that a test can
 * describe a situation in field or robot coordinates and then run cycles on it. The functions keep
 * no state of their own: what they write stays in the harness, and later calls build on it, as
 * when a cycle adds 20 ms to the fed time. Landmark and ball positions are converted here into the
 * distances and angles of the percepts. Inputs have to be set before BallLocatorTest::cycle, which
 * runs the modules and then compares the two ball representations.
 */
#include "ModelingInputs.h"

#include <cmath>

#include "math/Common.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/BallPerceptPolar.h"
#include "modules/simulation/representations/FlagPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"

using testsupport::ModuleHarness;

namespace modelingtest
{
void fillSimulatorField(FieldDimensions& field)
{
  field.loaded = true;
  field.fieldLength = 30.f;
  field.halfFieldLength = 15.f;
  field.fieldWidth = 20.f;
  field.halfFieldWidth = 10.f;
  field.borderStripWidth = 1.f;
  field.goalWidth = 2.1f;
  field.halfGoalWidth = 1.05f;
  field.lineWidth = 0.05f;
  field.centerCircleRadius = 2.f;
}

// The cast cuts off fractions of a millisecond: 0.0205 s gives timeMs 20, while time keeps the
// full value.
void setTime(ModuleHarness& harness, double seconds)
{
  FrameInfo& frame = harness.fed<FrameInfo>();
  frame.time = seconds;
  frame.timeMs = static_cast<int>(seconds * 1000.0);
}

// Takes the integer as the source, so repeated steps of 20 ms add up without rounding drift.
void setTimeMs(ModuleHarness& harness, int ms)
{
  FrameInfo& frame = harness.fed<FrameInfo>();
  frame.timeMs = ms;
  frame.time = ms / 1000.0;
}

void feedPlayer(ModuleHarness& harness, int unum)
{
  PlayerInfo& player = harness.set<PlayerInfo>();
  player.isValid = true;
  player.unum = unum;
  player.teamInt = 0;
}

// Moves the robot without touching the confidences, so it can be called between cycles after
// feedRobotPose has set them to 1.
void placeRobot(ModuleHarness& harness, const Pose2D& pose)
{
  harness.fed<RobotPose>().pose = pose;
  harness.fed<LocalRobotPose>().pose = pose;
}

void feedRobotPose(ModuleHarness& harness, const Pose2D& pose)
{
  harness.set<RobotPose>().confidence = 1.0;
  harness.set<LocalRobotPose>().confidence = 1.0;
  placeRobot(harness, pose);
}

void turnHead(ModuleHarness& harness, double yaw, double pitch)
{
  JointValues& joints = harness.fed<JointData>().joints;
  joints[0].angle = static_cast<float>(yaw);
  joints[1].angle = static_cast<float>(pitch);
}

namespace
{
double round2(double value)
{
  return std::round(value * 100.0) / 100.0;
}

// The height enters twice: it lengthens the distance and, as the landmark lies below the camera,
// makes the vertical angle negative. From the origin with rotation and head yaw 0, flag 0 at (15,
// 10) gives 18.03 m, 33.69 deg and -1.49 deg.
PolarObservation observe(const Pose2D& pose, double headYaw, double lx, double ly, double height)
{
  const double dx = lx - pose.translation.x, dy = ly - pose.translation.y;
  const double ground = std::sqrt(dx * dx + dy * dy);
  PolarObservation o;
  o.distance = static_cast<float>(round2(std::sqrt(ground * ground + height * height)));
  // The difference is wrapped while still in radians: a landmark in direction 170 deg seen from a
  // robot facing -170 deg comes out at -20 deg, not 340.
  o.horizontalAngle = static_cast<float>(round2(toDegrees(normalizeAngle(std::atan2(dy, dx) - pose.rotation - headYaw))));
  o.verticalAngle = static_cast<float>(round2(toDegrees(std::atan2(-height, ground))));
  return o;
}
} // namespace

void seeLandmarksFrom(ModuleHarness& harness, const Pose2D& pose, double headYaw)
{
  // Ids as the percepts give them: 0 (L, W), 1 (L, -W), 2 (-L, W), 3 (-L, -W).
  const double l = 15.0, w = 10.0, g = 1.05;
  const double sx[4] = {l, l, -l, -l};
  const double sy[4] = {1, -1, 1, -1};
  std::map<int, PolarObservation>& flags = harness.fed<FlagPercept>().flags;
  std::map<int, PolarObservation>& posts = harness.fed<GoalPercept>().polarPosts;
  flags.clear();
  posts.clear();
  // Passes the present pitch on, because turnHead sets both joints and its default would reset the
  // pitch to 0.
  turnHead(harness, headYaw, harness.fed<JointData>().joints[1].angle);
  for(int id = 0; id < 4; ++id)
  {
    // The camera is about 0.47 m above the landmarks' reference points.
    flags[id] = observe(pose, headYaw, sx[id], sy[id] * w, 0.47);
    posts[id] = observe(pose, headYaw, sx[id], sy[id] * g, 0.47);
  }
}

RobotPartPerceptPart part(int number, int kind, float distance, float horizontal, float vertical)
{
  RobotPartPerceptPart p;
  p.playerId = number;
  p.kind = kind;
  p.distance = distance;
  p.horizontalAngle = horizontal;
  p.verticalAngle = vertical;
  return p;
}

void feedBall(ModuleHarness& harness)
{
  harness.setDefaults<BallPercept, BallPerceptPolar>();
}

// Time advances before the modules run, so they see a new timestamp in each cycle. The comparisons
// are exact, without tolerance.
void BallLocatorTest::cycle(ModuleHarness& harness)
{
  setTimeMs(harness, harness.fed<FrameInfo>().timeMs + 20);
  harness.runCycles(1);
  const BallPos& shared = *harness.get<BallPos>();
  const LocalBallPos& local = *harness.get<LocalBallPos>();
  EXPECT_EQ(shared.relativePos, local.relativePos);
  EXPECT_EQ(shared.absPos, local.absPos);
  EXPECT_EQ(shared.confidence, local.confidence);
  EXPECT_EQ(shared.position, local.position);
  EXPECT_EQ(shared.velocity, local.velocity);
}

void BallLocatorTest::see(ModuleHarness& harness, double x, double y)
{
  see(harness, true, Vector3<>(x, y, 0.0));
}

// The position passed here is only a placeholder, since the overload returns before using it when
// nothing is seen.
void BallLocatorTest::lose(ModuleHarness& harness)
{
  see(harness, false, harness.fed<BallPercept>().pos);
}

void BallLocatorTest::see(ModuleHarness& harness, bool seen, const Vector3<>& ball)
{
  BallPercept& percept = harness.fed<BallPercept>();
  percept.updated = seen;
  percept.confidence = seen ? 1.0 : 0.0;
  BallPerceptPolar& polar = harness.fed<BallPerceptPolar>();
  polar.seen = seen;
  // An unseen ball changes just the flags and the confidence; position, distance and angle keep
  // their last values.
  if(!seen)
    return;
  percept.pos = ball;
  polar.distance = static_cast<float>(std::sqrt(ball.x * ball.x + ball.y * ball.y + ball.z * ball.z));
  // The percept angle is in degrees, counted from the robot's x axis towards y: a ball at (1, 1)
  // gives 45.
  polar.horizontalAngle = static_cast<float>(std::atan2(ball.y, ball.x) * 180.0 / 3.14159265358979323846);
}
} // namespace modelingtest
