#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BallLocatorTestInputs.h"
#include "modules/modeling/LDS.h"
#include "modules/modeling/WorldModelProvider.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;
using trackingtest::inputs;

namespace
{
const std::string providerConfig = trackingtest::processConfig({
  "TrackingTestInputs FieldDimensions",
  "TrackingTestInputs Gamestate",
  "TrackingTestInputs PlayerInfo",
  "TrackingTestInputs FrameInfo",
  "TrackingTestInputs ReceivedBallPos",
  "TrackingTestInputs LocalBallPos",
  "TrackingTestInputs FallState",
  "TrackingTestInputs GroundContactState",
  "WorldModelProvider WorldBallPos",
});

// The gain of the first correction from the start covariance (identity) with
// the default noises: P = 1 + dt^2 (+ q) against r = 4.
double firstGain(double dt)
{
  const double p = 1.0 + dt * dt + 1e-6;
  return p / (p + 4.0);
}

class WorldBallModelTest : public ::testing::Test
{
protected:
  void SetUp() override { inputs() = trackingtest::Inputs(); }

  static void cycle(ModuleHarness& harness)
  {
    inputs().timeMs += 20;
    harness.runCycles(1);
  }

  static void report(int number, double x, double y)
  {
    inputs().receivedTimes[static_cast<std::size_t>(number)] = inputs().timeMs + 20; // arrives in the next cycle
    inputs().receivedBalls[static_cast<std::size_t>(number)].absPos = Vector2<>(x, y);
  }

  static const WorldBallPos& ball(ModuleHarness& harness) { return *harness.get<WorldBallPos>(); }
};
} // namespace

TEST_F(WorldBallModelTest, AllZeroBeforeAnyReportOrUsableOwnBall)
{
  inputs().localBall.absPos = Vector2<>(3.0, 2.0);
  inputs().localBall.confidence = 0.3; // not above the threshold
  ModuleHarness harness(providerConfig);
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 50; ++i)
  {
    cycle(harness);
    EXPECT_EQ(ball(harness).absPos, Vector2<>());
    EXPECT_EQ(ball(harness).velocity, Vector2<>());
    EXPECT_EQ(ball(harness).confidence, 0.0);
    EXPECT_EQ(ball(harness).relativePos, Vector2<>());
    EXPECT_EQ(ball(harness).position, Vector2<>());
  }
}

TEST_F(WorldBallModelTest, TheOwnBallFillsInAfterHalfASecondWithoutUpdates)
{
  inputs().localBall.absPos = Vector2<>(3.0, -2.0);
  inputs().localBall.confidence = 0.9;
  ModuleHarness harness(providerConfig);
  ASSERT_TRUE(harness.init());
  while(inputs().timeMs < 500)
  {
    cycle(harness);
    EXPECT_EQ(ball(harness).absPos, Vector2<>());
  }
  cycle(harness); // 520 ms
  const double gain = firstGain(0.033);
  EXPECT_NEAR(gain, 0.2002, 1e-4);
  EXPECT_NEAR(ball(harness).absPos.x, gain * 3.0, 1e-9);
  EXPECT_NEAR(ball(harness).absPos.y, gain * -2.0, 1e-9);
  EXPECT_EQ(ball(harness).confidence, 0.0);

  // The next own update waits another 500 ms.
  const Vector2<> first = ball(harness).absPos;
  for(int i = 0; i < 25; ++i)
  {
    cycle(harness);
    EXPECT_EQ(ball(harness).absPos, first);
  }
  cycle(harness);
  EXPECT_NE(ball(harness).absPos, first);
}

TEST_F(WorldBallModelTest, ReportsOfEveryTeammateIncludingElevenAreFusedOnce)
{
  inputs().unum = 4;
  ModuleHarness harness(providerConfig);
  ASSERT_TRUE(harness.init());
  cycle(harness);

  // Player 11's first report, received at 40 ms: the step is (40 + 1) ms.
  report(11, 5.0, 1.0);
  cycle(harness);
  const double gain = firstGain(std::min(0.5f, 41.f / 1000.f));
  EXPECT_NEAR(ball(harness).absPos.x, gain * 5.0, 1e-9);
  EXPECT_NEAR(ball(harness).absPos.y, gain * 1.0, 1e-9);

  // The same receive time again: not used again.
  const Vector2<> fused = ball(harness).absPos;
  cycle(harness);
  cycle(harness);
  EXPECT_EQ(ball(harness).absPos, fused);

  // A report in the own slot is ignored.
  report(4, -8.0, -8.0);
  cycle(harness);
  EXPECT_EQ(ball(harness).absPos, fused);

  // A newer report of player 11 pulls further towards it.
  report(11, 5.0, 1.0);
  cycle(harness);
  EXPECT_GT(ball(harness).absPos.x, fused.x);
  const WorldModelProvider& provider = *harness.module<WorldModelProvider>();
  EXPECT_TRUE(std::isfinite(provider.filter()->x(1)));
}

TEST_F(WorldBallModelTest, TheOwnBallWaitsForTeamSilenceAndAStandingRobotInAGame)
{
  struct Case
  {
    const char* name;
    void (*set)(trackingtest::Inputs&);
  };
  const Case cases[] = {
    {"penalized", [](trackingtest::Inputs& in) { in.penalized = true; }},
    {"fallen", [](trackingtest::Inputs& in) { in.fallen = true; }},
    {"no ground contact", [](trackingtest::Inputs& in) { in.contact = false; }},
    {"no play mode yet", [](trackingtest::Inputs& in) { in.playMode = noPlayMode; }},
  };
  for(const Case& c : cases)
  {
    SetUp();
    inputs().localBall.absPos = Vector2<>(3.0, -2.0);
    inputs().localBall.confidence = 1.0;
    c.set(inputs());
    ModuleHarness harness(providerConfig);
    ASSERT_TRUE(harness.init());
    for(int i = 0; i < 60; ++i)
      cycle(harness);
    EXPECT_EQ(ball(harness).absPos, Vector2<>()) << c.name;
  }

  // A teammate's report within the last 500 ms keeps the own ball out, even at full confidence.
  SetUp();
  inputs().localBall.absPos = Vector2<>(-6.0, 4.0);
  inputs().localBall.confidence = 1.0;
  ModuleHarness harness(providerConfig);
  ASSERT_TRUE(harness.init());
  while(inputs().timeMs < 400)
    cycle(harness);
  report(3, 2.0, 2.0);
  cycle(harness);
  const Vector2<> teamBall = ball(harness).absPos;
  EXPECT_GT(teamBall.x, 0.0);
  for(int i = 0; i < 25; ++i)
  {
    cycle(harness);
    EXPECT_EQ(ball(harness).absPos, teamBall);
  }
  cycle(harness); // more than 500 ms after the report
  EXPECT_LT(ball(harness).absPos.x, teamBall.x);
}

TEST_F(WorldBallModelTest, ThePublishedBallNeverLeavesTheFieldWithItsBorder)
{
  ModuleHarness harness(providerConfig);
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 100; ++i)
  {
    report(3, 40.0, -35.0);
    cycle(harness);
    EXPECT_LE(ball(harness).absPos.x, 16.0);
    EXPECT_GE(ball(harness).absPos.y, -11.0);
  }
  EXPECT_NEAR(ball(harness).absPos.x, 16.0, 1e-9);
  EXPECT_NEAR(ball(harness).absPos.y, -11.0, 1e-9);
}

TEST_F(WorldBallModelTest, TheFilterStaysFiniteOnOutlyingReports)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ModuleHarness harness(providerConfig);
  ASSERT_TRUE(harness.init());
  cycle(harness); // init runs before the first execute
  const LDS& filter = *harness.module<WorldModelProvider>()->filter();
  for(const Vector2<>& outlier : {Vector2<>(inf, 0.0), Vector2<>(nan, nan), Vector2<>(1e300, -inf)})
  {
    report(5, 1.0, 1.0);
    cycle(harness);
    report(5, outlier.x, outlier.y);
    cycle(harness);
    for(std::size_t i = 1; i <= 6; ++i)
    {
      EXPECT_TRUE(std::isfinite(filter.x(i)));
      EXPECT_TRUE(std::isfinite(filter.getP()(i, i)));
    }
  }
  // A receive time far from the last one: the step is at most half a second.
  inputs().receivedTimes[5] = std::numeric_limits<int>::max();
  cycle(harness);
  EXPECT_TRUE(std::isfinite(ball(harness).absPos.x));
}

TEST_F(WorldBallModelTest, TheRangeCheckedFilterRejectsIndicesOutsideItsSizes)
{
  const LDS::Area field{{Range<>(-16.0, 16.0), Range<>(-11.0, 11.0)}};
  LDS filter(0.001, 2.0, field, 0.033);
  EXPECT_NO_THROW(filter.x(6));
  EXPECT_THROW(filter.x(7), Kalman::OutOfBoundError);
  EXPECT_THROW(filter.x(0), Kalman::OutOfBoundError);
  EXPECT_THROW(filter.getP()(1, 7), Kalman::OutOfBoundError);
  try
  {
    filter.x(7) = 1.0;
    FAIL() << "no exception";
  }
  catch(const Kalman::KalmanError& error)
  {
    EXPECT_NE(std::string(error.what()).find('7'), std::string::npos) << error.what();
  }
}

TEST_F(WorldBallModelTest, APredictionBeyondTheRectangleStopsTheBall)
{
  const LDS::Area field{{Range<>(-16.0, 16.0), Range<>(-11.0, 11.0)}};
  LDS filter(0.001, 2.0, field, 0.5);
  LDS::Vector x0(6);
  x0(1) = 4.0;  // m/s along x
  x0(2) = 15.0; // m
  x0(3) = -1.0;
  x0(4) = 2.0;
  x0(5) = 1.0;
  LDS::Matrix p0(6, 6);
  p0.setDiagonal(1.0);
  filter.initialise(x0, p0);
  filter.timeUpdate(LDS::Vector(1));
  EXPECT_EQ(filter.x(2), 16.0);
  EXPECT_EQ(filter.x(4), 1.5); // moved with the old velocity, inside
  for(std::size_t i : {1, 3, 5, 6})
    EXPECT_EQ(filter.x(i), 0.0) << i;
}
