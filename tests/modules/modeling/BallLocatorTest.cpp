/*
 * Runs the ball locator with hand-fed inputs and compares its estimate with values worked out in
 * the test. A test builds a LocatorHarness, calls init(), then alternates between changing the
 * inputs, through see(), lose() or move(), and running cycle(), after which it reads BallPos or
 * the module's trackers. The checks of motion count 20 ms per cycle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "ModelingInputs.h"
#include "math/Common.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/BallLocator.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
// The ball locator with its inputs fed: the robot at `robotPose` (field), time 0, no ball seen.
class LocatorHarness : public ModuleHarness
{
public:
  explicit LocatorHarness(const Pose2D& robotPose = Pose2D())
    : ModuleHarness(testsupport::mainProcessConfig({"BallLocator BallPos", "BallLocator LocalBallPos"}))
  {
    setDefaults<UprightVec, JointData, Odometry, FrameInfo, Groundtruth>();
    modelingtest::feedBall(*this);
    modelingtest::setTimeMs(*this, 0);
    LocalRobotPose& pose = set<LocalRobotPose>();
    pose.pose = robotPose;
    pose.confidence = 1.0;
  }

  const Pose2D& robotPose() { return fed<LocalRobotPose>().pose; }
  // The robot at `odometry` in the odometry's frame and on the field.
  void move(const Pose2D& odometry, const Pose2D& robotPose)
  {
    // Both poses must show the same step, or the two inputs contradict each other: (0, 0) to (1,
    // 0) in odometry goes with (-5, 2) to (-4, 2) on the field.
    fed<Odometry>().pose = odometry;
    fed<LocalRobotPose>().pose = robotPose;
  }
};

using BallLocatorTest = modelingtest::BallLocatorTest;
} // namespace

TEST_F(BallLocatorTest, WithoutABallTheConfidenceFallsByFivePercentPerCycle)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  char text[32];
  cycle(harness);
  std::snprintf(text, sizeof(text), "%f", harness.get<BallPos>()->confidence);
  EXPECT_STREQ(text, "0.950000");
  // Starting from 1.0, 44 cycles leave 0.95^44 = 0.1047, still above 0.1; the 45th brings 0.0994.
  for(int i = 2; i <= 44; ++i)
    cycle(harness);
  EXPECT_GE(harness.get<BallPos>()->confidence, 0.1);
  cycle(harness);
  std::snprintf(text, sizeof(text), "%f", harness.get<BallPos>()->confidence);
  EXPECT_STREQ(text, "0.099440");
  // position and velocity are not this locator's: they keep their start values.
  EXPECT_EQ(harness.get<BallPos>()->position, Vector2<>());
  EXPECT_EQ(harness.get<BallPos>()->velocity, Vector2<>());
}

TEST_F(BallLocatorTest, ANearBallIsMeasuredAsSeenButRememberedTenCentimetresAway)
{
  struct Case
  {
    double x, y, rememberedX;
  };
  for(const Case& c : {Case{0.05, 0.02, 0.1}, Case{-0.05, 0.02, -0.1}})
  {
    // GoogleTest calls SetUp() once per test, so the second case needs its own call to begin from
    // the fixture's start state.
    SetUp();
    LocatorHarness harness;
    ASSERT_TRUE(harness.init());
    for(int i = 0; i < 200; ++i)
    {
      see(harness, c.x, c.y);
      cycle(harness);
    }
    // The trackers follow the percept itself, not the pushed-out memory.
    const BallLocator& locator = *harness.module<BallLocator>();
    EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, c.x, 0.002);
    EXPECT_NEAR(harness.get<BallPos>()->relativePos.y, c.y, 0.002);
    // Only x is pushed out, to 0.1 on the ball's own side: (-0.05, 0.02) is remembered as (-0.1,
    // 0.02). Both values are expected exactly, hence no tolerance.
    EXPECT_EQ(locator.lastMeasuredBall().x, c.rememberedX);
    EXPECT_EQ(locator.lastMeasuredBall().y, c.y);
  }
}

TEST_F(BallLocatorTest, TracksABallRollingAtConstantVelocity)
{
  // A turned robot away from the field's origin keeps relativePos and absPos apart, so a mix-up of
  // the two frames would show.
  LocatorHarness harness(Pose2D(-0.5, -2.0, 3.0));
  ASSERT_TRUE(harness.init());
  const Vector2<> start(2.0, -1.0), velocity(0.8, 0.4); // robot frame, m and m/s
  for(int i = 1; i <= 150; ++i)
  {
    const Vector2<> ball = start + velocity * (i * 0.02);
    see(harness, ball.x, ball.y);
    cycle(harness);
    // The first second only teaches the trackers the velocity, so its errors are not judged.
    if(i > 50)
    {
      const BallPos& estimate = *harness.get<BallPos>();
      EXPECT_NEAR(estimate.relativePos.x, ball.x, 0.01) << "cycle " << i;
      EXPECT_NEAR(estimate.relativePos.y, ball.y, 0.01) << "cycle " << i;
      const Vector2<> onField = harness.robotPose() * ball;
      EXPECT_NEAR(estimate.absPos.x, onField.x, 0.01);
      EXPECT_NEAR(estimate.absPos.y, onField.y, 0.01);
    }
  }
  // Out of sight the estimate rolls on with the learnt velocity.
  const BallLocator& locator = *harness.module<BallLocator>();
  // Read before the ball is lost: these are the velocities the blind cycles below are measured
  // against.
  const double vx = locator.trackerOfX().velocity(), vy = locator.trackerOfY().velocity();
  EXPECT_NEAR(vx, 0.8, 0.1);
  EXPECT_NEAR(vy, 0.4, 0.1);
  lose(harness);
  const Vector2<> before = harness.get<BallPos>()->relativePos;
  for(int i = 0; i < 10; ++i)
    cycle(harness);
  // Ten cycles make 0.2 s, about 0.16 m in x at 0.8 m/s. The bound can be as tight as 0.1 mm
  // because it uses the tracker's own velocity instead of the true one.
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, before.x + vx * 0.2, 1e-4);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.y, before.y + vy * 0.2, 1e-4);
}

TEST_F(BallLocatorTest, TheEstimateKeepsItsFieldPositionWhileTheRobotMoves)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  // A long look at a resting ball brings the learnt velocity close to zero; any left over would
  // shift the estimate in the blind cycles that follow.
  for(int i = 0; i < 100; ++i)
  {
    see(harness, 1.5, 0.5);
    cycle(harness);
  }
  lose(harness);
  const Vector2<> before = harness.get<BallPos>()->relativePos;

  // Turn in place by 0.3 rad: the resting ball turns by -0.3 in the robot frame.
  harness.move(Pose2D(0.3, 0.0, 0.0), Pose2D(0.3, 0.0, 0.0));
  cycle(harness);
  // (1.5, 0.5) turned by -0.3 rad is about (1.581, 0.034).
  const Vector2<> turned = Vector2<>(before).rotate(-0.3);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, turned.x, 1e-3);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.y, turned.y, 1e-3);

  // Walk 0.4 m ahead: the ball comes 0.4 m nearer, its field position stays.
  const Pose2D walked(0.3, Vector2<>(0.4, 0.0).rotate(0.3));
  harness.move(walked, walked);
  cycle(harness);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, turned.x - 0.4, 1e-3);
  EXPECT_NEAR(harness.get<BallPos>()->absPos.x, 1.5, 1e-3);
  EXPECT_NEAR(harness.get<BallPos>()->absPos.y, 0.5, 1e-3);
}

TEST_F(BallLocatorTest, BeforeTheBallIsSeenTheEstimateStaysWhereTheRobotStarted)
{
  LocatorHarness harness(Pose2D(0.0, -5.0, 2.0));
  ASSERT_TRUE(harness.init());
  cycle(harness);
  EXPECT_EQ(harness.get<BallPos>()->absPos, Vector2<>(-5.0, 2.0));
  harness.move(Pose2D(0.0, 1.0, 0.0), Pose2D(0.0, -4.0, 2.0));
  cycle(harness);
  // The robot has walked 1 m ahead of the place where it started, so the estimate now lies 1 m
  // behind it.
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, -1.0, 1e-6);
  EXPECT_NEAR(harness.get<BallPos>()->absPos.x, -5.0, 1e-6);
}

TEST_F(BallLocatorTest, TrackersStayFiniteOnOutliersAndWithoutPercepts)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const BallLocator& locator = *harness.module<BallLocator>();
  // Infinity in x alone, NaN in both axes, and a finite value whose square overflows a double. One
  // harness serves all three, so damage from one outlier would carry into the next round.
  for(const Vector3<>& outlier : {Vector3<>(inf, 0.0, 0.0), Vector3<>(nan, nan, 0.0), Vector3<>(1e300, -1e300, 0.0)})
  {
    see(harness, 1.0, 1.0);
    cycle(harness);
    see(harness, true, outlier);
    cycle(harness);
    EXPECT_TRUE(std::isfinite(locator.trackerOfX().position()));
    EXPECT_TRUE(std::isfinite(locator.trackerOfY().position()));
    EXPECT_TRUE(std::isfinite(locator.trackerOfX().velocity()));
    EXPECT_TRUE(std::isfinite(harness.get<BallPos>()->absPos.y));
  }
  lose(harness);
  // Prediction without percepts must not grow beyond the finite range, even directly after the
  // last outlier.
  for(int i = 0; i < 1000; ++i)
    cycle(harness);
  EXPECT_TRUE(std::isfinite(harness.get<BallPos>()->relativePos.x));
  EXPECT_TRUE(std::isfinite(harness.get<BallPos>()->relativePos.y));
}
