#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "ModelingInputs.h"
#include "framework/DebugRegistry.h"
#include "math/Common.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/BallLocator2.h"
#include "modules/modeling/EKFBallFilterFast.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
// The ball locator with its inputs fed: player 2 standing at `robotPose`
// (field), time 0, no ball seen.
class LocatorHarness : public ModuleHarness
{
public:
  explicit LocatorHarness(const Pose2D& robotPose = Pose2D(), int playMode = playOn)
    : ModuleHarness(testsupport::mainProcessConfig({"BallLocator2 BallPos", "BallLocator2 LocalBallPos"}))
  {
    modelingtest::fillSimulatorField(set<FieldDimensions>());
    setDefaults<Odometry, FrameInfo, GroundContactState, FallState>();
    modelingtest::feedBall(*this);
    modelingtest::setTimeMs(*this, 0);
    modelingtest::feedPlayer(*this, 2);
    modelingtest::feedRobotPose(*this, robotPose);
    set<Gamestate>().playmodeInt = playMode;
  }

  const Pose2D& robotPose() { return fed<LocalRobotPose>().pose; }
  void place(const Pose2D& robotPose) { modelingtest::placeRobot(*this, robotPose); }
};

std::string sixDecimals(double value)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%f", value);
  return text;
}

bool finite(const EKFBallFilter& filter)
{
  for(std::size_t i = 1; i <= 4; ++i)
  {
    if(!std::isfinite(filter.x(i)))
      return false;
    for(std::size_t j = 1; j <= 4; ++j)
      if(!std::isfinite(filter.getP()(i, j)))
        return false;
  }
  return true;
}

using BallLocator2Test = modelingtest::BallLocatorTest;
} // namespace

TEST_F(BallLocator2Test, ConfidenceIsOneOnASightingAndHalvesInFortyUnseenCycles)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  see(harness, 2.0, 0.0);
  cycle(harness);
  EXPECT_EQ(sixDecimals(harness.get<BallPos>()->confidence), "1.000000");

  lose(harness);
  for(int i = 0; i < 40; ++i)
    cycle(harness);
  EXPECT_EQ(sixDecimals(harness.get<BallPos>()->confidence), "0.501006");
}

TEST_F(BallLocator2Test, BeforeKickOffAStaleOrNeverSeenBallIsPublishedAtTheCentre)
{
  // The robot stands at (-3, 1) facing +y, so the centre lies at (-1, -3) in its frame.
  const Pose2D robotPose(pi_2, -3.0, 1.0);
  {
    LocatorHarness harness(robotPose, beforeKickOff);
    ASSERT_TRUE(harness.init());
    cycle(harness);
    const BallPos& ball = *harness.get<BallPos>();
    EXPECT_EQ(ball.absPos, Vector2<>());
    EXPECT_EQ(ball.velocity, Vector2<>());
    EXPECT_EQ(ball.confidence, 0.0);
    EXPECT_NEAR(ball.relativePos.x, -1.0, 1e-12);
    EXPECT_NEAR(ball.relativePos.y, -3.0, 1e-12);
    EXPECT_EQ(ball.position, ball.relativePos);
  }
  {
    LocatorHarness harness(robotPose);
    ASSERT_TRUE(harness.init());
    see(harness, 2.0, 0.0);
    cycle(harness);
    lose(harness);
    harness.fed<Gamestate>().playmodeInt = beforeKickOff;
    for(int i = 0; i < 133; ++i)
      cycle(harness);
    // 0.98287^133 is still above 0.1: the filter's ball is published.
    EXPECT_GT(harness.get<BallPos>()->confidence, 0.1);
    EXPECT_NE(harness.get<BallPos>()->absPos, Vector2<>());
    cycle(harness);
    EXPECT_EQ(harness.get<BallPos>()->absPos, Vector2<>());
    EXPECT_EQ(harness.get<BallPos>()->confidence, 0.0);
    // The filters keep their ball: in play it is published again.
    harness.fed<Gamestate>().playmodeInt = playOn;
    cycle(harness);
    EXPECT_NEAR(harness.get<BallPos>()->confidence, std::pow(BallLocator2::confidenceDecay, 135), 1e-9);
    EXPECT_NE(harness.get<BallPos>()->absPos, Vector2<>());
  }
}

TEST_F(BallLocator2Test, TracksABallRollingAtConstantVelocity)
{
  LocatorHarness harness(Pose2D(0.3, 1.0, -2.0));
  ASSERT_TRUE(harness.init());
  const Vector2<> start(3.0, 1.0), velocity(-0.6, 0.3); // robot frame, m and m/s
  for(int i = 1; i <= 150; ++i)
  {
    const Vector2<> ball = start + velocity * (i * 0.02);
    see(harness, ball.x, ball.y);
    cycle(harness);
    if(i > 50)
    {
      const BallPos& estimate = *harness.get<BallPos>();
      EXPECT_NEAR(estimate.relativePos.x, ball.x, 0.05) << "cycle " << i;
      EXPECT_NEAR(estimate.relativePos.y, ball.y, 0.05) << "cycle " << i;
      const Vector2<> onField = harness.robotPose() * ball;
      EXPECT_NEAR(estimate.absPos.x, onField.x, 0.05);
      EXPECT_NEAR(estimate.absPos.y, onField.y, 0.05);
      EXPECT_EQ(estimate.confidence, 1.0);
    }
  }
  // The slow filter's velocity points the way the ball rolls.
  const BallPos& estimate = *harness.get<BallPos>();
  EXPECT_LT(estimate.velocity.x, -0.2);
  EXPECT_GT(estimate.velocity.y, 0.1);
}

TEST_F(BallLocator2Test, AFarBallSeenEveryThirdCycleStaysWhereItWasSeen)
{
  // The simulator's vision comes every third cycle; in between the filter
  // only predicts. A ball across the field must not drift towards the robot
  // between sightings, whatever side it lies on.
  struct Case
  {
    Pose2D robot;   // field
    Vector2<> ball; // robot frame, m
  };
  const Case cases[] = {
    {Pose2D(0.0, -14.2, 0.0), Vector2<>(14.2, 0.0)},   // the goalie, ball on the centre spot
    {Pose2D(0.0, -12.0, -6.0), Vector2<>(12.0, 6.0)},  // a defender on the wing
    {Pose2D(pi, 8.0, 3.0), Vector2<>(6.0, 7.5)},       // a forward facing its own goal
    {Pose2D(pi_2, 0.0, -9.0), Vector2<>(-0.5, -5.5)},  // the ball behind, off the touch line's side
  };
  for(const Case& c : cases)
  {
    LocatorHarness harness(c.robot);
    ASSERT_TRUE(harness.init());
    for(int i = 0; i < 150; ++i)
    {
      if(i % 3 == 0)
        see(harness, c.ball.x, c.ball.y);
      else
        lose(harness);
      cycle(harness);
      if(i < 60)
        continue; // the start state lies elsewhere and moves at 1 m/s
      const BallPos& estimate = *harness.get<BallPos>();
      ASSERT_NEAR(estimate.relativePos.x, c.ball.x, 0.3) << c.ball.x << " " << c.ball.y << " cycle " << i;
      ASSERT_NEAR(estimate.relativePos.y, c.ball.y, 0.3) << c.ball.x << " " << c.ball.y << " cycle " << i;
    }
  }
}

TEST_F(BallLocator2Test, AnUnseenBallStaysPutOnTheFieldWhileTheRobotTurnsAndWalks)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 100; ++i)
  {
    see(harness, 2.0, 1.0);
    cycle(harness);
  }
  const Vector2<> field = harness.get<BallPos>()->absPos;
  lose(harness);
  // Let the estimated velocity die out (friction 0.9 per cycle) before moving.
  for(int i = 0; i < 100; ++i)
    cycle(harness);
  const Vector2<> before = harness.get<BallPos>()->relativePos;
  EXPECT_NEAR(before.x, 2.0, 0.02);
  EXPECT_NEAR(before.y, 1.0, 0.02);

  // Turn in place by 0.4 rad: the resting ball turns by -0.4 in the robot frame.
  harness.fed<Odometry>().pose = Pose2D(0.4, 0.0, 0.0);
  harness.place(Pose2D(0.4, 0.0, 0.0));
  cycle(harness);
  const Vector2<> turned = Vector2<>(before).rotate(-0.4);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, turned.x, 1e-6);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.y, turned.y, 1e-6);

  // Walk 0.5 m along the new heading (odometry and pose agree).
  harness.fed<Odometry>().pose = Pose2D(0.4, Vector2<>(0.5, 0.0).rotate(0.4));
  harness.place(harness.fed<Odometry>().pose);
  cycle(harness);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, turned.x - 0.5, 1e-6);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.y, turned.y, 1e-6);
  EXPECT_NEAR(harness.get<BallPos>()->absPos.x, field.x, 0.02);
  EXPECT_NEAR(harness.get<BallPos>()->absPos.y, field.y, 0.02);
}

TEST_F(BallLocator2Test, AFarPerceptOutsideTheFieldIsRejectedUnlessTheBallWasSeenOften)
{
  // 6 m ahead of a robot at the touch line facing out: beyond the border strip.
  LocatorHarness harness(Pose2D(pi_2, 0.0, 10.0));
  ASSERT_TRUE(harness.init());
  see(harness, 6.0, 0.0);
  cycle(harness); // seen ratio 1.0: accepted wherever the ball lies
  EXPECT_EQ(harness.get<BallPos>()->confidence, 1.0);

  // Nine unseen cycles: ratio 1/10 and then 2/11 with the next sighting.
  lose(harness);
  for(int i = 0; i < 9; ++i)
    cycle(harness);
  const double decayed = harness.get<BallPos>()->confidence;
  see(harness, 6.0, 0.0);
  cycle(harness);
  EXPECT_NEAR(harness.get<BallPos>()->confidence, decayed * BallLocator2::confidenceDecay, 1e-12);

  // The same distance along the field is inside: accepted.
  see(harness, 0.0, 6.0);
  cycle(harness);
  EXPECT_EQ(harness.get<BallPos>()->confidence, 1.0);

  // Seen in more than 60 % of the last 20 cycles: accepted even outside.
  for(int i = 0; i < 20; ++i)
  {
    see(harness, 0.0, 6.0);
    cycle(harness);
  }
  see(harness, 6.0, 0.0);
  cycle(harness);
  EXPECT_EQ(harness.get<BallPos>()->confidence, 1.0);
}

TEST_F(BallLocator2Test, FiltersStayFiniteOnOutliersAndWithoutPercepts)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Vector3<> outliers[] = {{inf, 0.0, 0.0}, {nan, 1.0, 0.0}, {1e300, -1e300, 0.0}, {0.0, 0.0, 0.0},
                                {-inf, inf, 0.0}, {0.5, nan, 0.0}};
  const BallLocator2& locator = *harness.module<BallLocator2>();
  for(const Vector3<>& outlier : outliers)
  {
    see(harness, 2.0, 0.5);
    cycle(harness);
    see(harness, true, outlier);
    cycle(harness);
    for(int f = 0; f < 2; ++f)
      EXPECT_TRUE(finite(*locator.filter(f))) << outlier.x << " " << outlier.y;
  }
  // A long time without any percept: the ball stays on the field (widened by
  // a line width and one prediction step), velocities within 1 m/s.
  lose(harness);
  for(int i = 0; i < 2000; ++i)
    cycle(harness);
  for(int f = 0; f < 2; ++f)
  {
    const EKFBallFilter& filter = *locator.filter(f);
    EXPECT_TRUE(finite(filter));
    const Vector2<> onField = harness.robotPose() * Vector2<>(filter.x(1), filter.x(3));
    EXPECT_LE(std::fabs(onField.x), 15.05 + 0.02);
    EXPECT_LE(std::fabs(filter.x(2)), 1.0);
    EXPECT_LE(std::fabs(onField.y), 10.05 + 0.02);
    EXPECT_LE(std::fabs(filter.x(4)), 1.0);
  }
  EXPECT_TRUE(std::isfinite(harness.get<BallPos>()->absPos.x));
}

TEST_F(BallLocator2Test, APredictionNeverLeavesTheFieldWidenedByALine)
{
  // Robot at the goal line facing out of the field; the start ball (10, 0)
  // would lie far outside. It is put on the edge (15.05 m, the line width a
  // float), then moved by its start velocity of 1 m/s for 20 ms.
  LocatorHarness harness(Pose2D(0.0, 14.0, 0.0));
  ASSERT_TRUE(harness.init());
  cycle(harness);
  EXPECT_NEAR(harness.get<BallPos>()->absPos.x, 15.07, 1e-6);
  EXPECT_NEAR(harness.get<BallPos>()->relativePos.x, 1.07, 1e-6);
  for(int i = 0; i < 100; ++i)
  {
    cycle(harness);
    EXPECT_LE(harness.get<BallPos>()->absPos.x, 15.07);
  }
  // The velocity has died out: the ball rests on the edge.
  EXPECT_NEAR(harness.get<BallPos>()->absPos.x, 15.05, 1e-6);
}

TEST_F(BallLocator2Test, ABallBehindTheRobotStaysBehindWhenItsBearingCrossesPi)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 50; ++i)
  {
    see(harness, -2.0, 0.05);
    cycle(harness);
  }
  // The bearing jumps from just below +pi to just above -pi: a small move.
  see(harness, -2.0, -0.05);
  cycle(harness);
  const Vector2<> estimate = harness.get<BallPos>()->relativePos;
  EXPECT_NEAR(estimate.x, -2.0, 0.05);
  EXPECT_NEAR(estimate.y, 0.0, 0.1);
}

TEST_F(BallLocator2Test, AFallenRobotKeepsItsBallButAbsPosFollowsThePose)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  see(harness, 2.0, 1.0);
  cycle(harness);
  const BallPos before = *harness.get<BallPos>();
  harness.fed<FallState>().fallen = true;
  lose(harness);
  harness.fed<Odometry>().pose = Pose2D(1.0, 3.0, 2.0);
  harness.place(Pose2D(0.0, 1.0, 0.0));
  for(int i = 0; i < 5; ++i)
    cycle(harness);
  const BallPos& after = *harness.get<BallPos>();
  EXPECT_EQ(after.relativePos, before.relativePos);
  EXPECT_EQ(after.confidence, before.confidence);
  EXPECT_EQ(after.position, before.position);
  EXPECT_EQ(after.velocity, before.velocity);
  EXPECT_EQ(after.absPos, harness.robotPose() * before.relativePos);
}

TEST_F(BallLocator2Test, RightAfterAPenaltyAnUnseenBallIsPulledAheadWithConfidenceZero)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  see(harness, 1.0, -2.0);
  for(int i = 0; i < 20; ++i)
    cycle(harness);
  lose(harness);
  harness.fed<PlayerInfo>().penalized = true;
  cycle(harness); // the cycle of the change: not yet
  EXPECT_GT(harness.get<BallPos>()->confidence, 0.9);
  const Vector2<> start = harness.get<BallPos>()->relativePos;
  for(int i = 0; i < 15; ++i) // 300 ms at 20 ms per cycle
  {
    cycle(harness);
    EXPECT_EQ(harness.get<BallPos>()->confidence, 0.0) << "cycle " << i;
  }
  // Pulled towards (10, 0), half the field width straight ahead: nearer to
  // straight ahead, and farther.
  const Vector2<> pulled = harness.get<BallPos>()->relativePos;
  EXPECT_LT(std::fabs(pulled.angle()), std::fabs(start.angle()) - 0.3);
  EXPECT_GT(pulled.abs(), start.abs() + 4.0);
  // A seen ball is handled as usual, penalized or not.
  see(harness, 1.0, -2.0);
  cycle(harness);
  EXPECT_EQ(harness.get<BallPos>()->confidence, 1.0);
}

TEST_F(BallLocator2Test, TheMeasurementJacobianIsFiniteForABallAtTheRobot)
{
  struct Probe : EKFBallFilterFast
  {
    using EKFBallFilterFast::EKFBallFilterFast;
    using EKFBallFilterFast::H;
  };
  const EKFBallFilter::Area area{{Range<>(-15.05, 15.05), Range<>(-10.05, 10.05)}};
  FrameInfo frameInfo;
  frameInfo.timeMs = 20;
  const Pose2D robotPose;
  Odometry odometry;
  Probe filter(area, frameInfo, robotPose, odometry);
  ModuleHarness scratch("[main]\n"); // a temporary folder for the configuration file
  Config config("BallLocator2Probe");
  filter.setParameters(config);
  EKFBallFilter::Matrix p0(4, 4);
  p0.setDiagonal(1.0);
  filter.initialise(EKFBallFilter::Vector(4), p0);
  filter.timeUpdate(EKFBallFilter::Vector(1));
  EKFBallFilter::Vector z(2); // bearing 0, distance 0
  filter.measurementUpdate(z);
  for(std::size_t i = 1; i <= 2; ++i)
    for(std::size_t j = 1; j <= 4; ++j)
      EXPECT_TRUE(std::isfinite(filter.H(i, j))) << i << "," << j;
  EXPECT_TRUE(finite(filter));
}

TEST_F(BallLocator2Test, ReadsItsConfigurationAndPublishesWatchedValues)
{
  LocatorHarness harness;
  harness.writeFile("config/BallLocator2.cfg", "EKFBallFilterFast_friction=0.5\nmax_elapsed_time_ms=40\n");
  ASSERT_TRUE(harness.init());
  DebugModifyEntry* watch = registerDebugModify("module:BallLocator2.r_x");
  ++watch->watchCount;
  see(harness, 2.0, 0.0);
  cycle(harness);
  --watch->watchCount;
  const BallLocator2& locator = *harness.module<BallLocator2>();
  EXPECT_EQ(locator.filter(0)->getFriction(), 0.5);
  EXPECT_EQ(locator.filter(1)->getFriction(), 0.98);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "%f ", harness.get<BallPos>()->relativePos.x);
  {
    DebugLock lock;
    EXPECT_EQ(watch->value, expected);
  }
  harness.stop();
  const std::string saved = harness.readFile("config/BallLocator2.cfg");
  for(const char* key : {"EKFBallFilterSlow_friction=", "relativeDistance=", "ballPosHistoryThreshold="})
    EXPECT_NE(saved.find(key), std::string::npos) << saved;
  EXPECT_NE(saved.find("EKFBallFilterFast_friction=0.5"), std::string::npos) << saved;
}
