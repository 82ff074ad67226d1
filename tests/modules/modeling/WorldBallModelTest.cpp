/*
 * Drives the ball model of WorldModelProvider cycle by cycle and, in the last two tests, the LDS
 * filter on its own. Each test feeds reports or an own ball into ProviderHarness, lets cycle()
 * move the clock by 20 ms and run the module once, then compares the published WorldBallPos with
 * values worked out by hand. A report has to be fed before the cycle() that should see it, because
 * it is stamped with that cycle's time. Teammates' reports correct the filter as they arrive; the
 * own ball counts only after more than 500 ms without an update.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ModelingInputs.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/modeling/LDS.h"
#include "modules/modeling/WorldModelProvider.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
// The team's ball model with its inputs fed: player 2 standing in play, time 0,
// no own ball and no teammate's report.
class ProviderHarness : public ModuleHarness
{
public:
  ProviderHarness() : ModuleHarness(testsupport::mainProcessConfig({"WorldModelProvider WorldBallPos"}))
  {
    modelingtest::fillSimulatorField(set<FieldDimensions>());
    set<Gamestate>().playmodeInt = playOn;
    modelingtest::feedPlayer(*this, 2);
    // timeMs() reads the clock from this record, and both cycle() and report() work out their
    // times from it.
    set<FrameInfo>();
    modelingtest::setTimeMs(*this, 0);
    setDefaults<ReceivedBallPos, LocalBallPos, FallState, GroundContactState>();
  }

  int timeMs() { return fed<FrameInfo>().timeMs; }
  // The own ball at `absPos` (field).
  void ownBall(const Vector2<>& absPos, double confidence)
  {
    LocalBallPos& ball = fed<LocalBallPos>();
    ball.absPos = absPos;
    ball.confidence = confidence;
  }
};

// The gain of the first correction from the start covariance (identity) with
// the default noises: P = 1 + dt^2 (+ q) against r = 4.
double firstGain(double dt)
{
  const double p = 1.0 + dt * dt + 1e-6;
  return p / (p + 4.0);
}

// Keeps no state between tests; the helpers work on the harness each test builds, so every test
// starts at time 0 with a fresh filter.
class WorldBallModelTest : public ::testing::Test
{
protected:
  // The clock moves first and the module runs second, so the n-th call runs at n * 20 ms: the 25th
  // at 500 ms, the 26th at 520 ms.
  static void cycle(ProviderHarness& harness)
  {
    modelingtest::setTimeMs(harness, harness.timeMs() + 20);
    harness.runCycles(1);
  }

  // Overwrites the one slot of this player. The player number itself is the index, so number 11
  // uses slot 11. Without a cycle() in between, a second report for the same player replaces the
  // first.
  static void report(ProviderHarness& harness, int number, double x, double y)
  {
    ReceivedBallPos& received = harness.fed<ReceivedBallPos>();
    received.timeReceived[static_cast<std::size_t>(number)] = harness.timeMs() + 20; // arrives in the next cycle
    received.ball[static_cast<std::size_t>(number)].absPos = Vector2<>(x, y);
  }

  // Returns a reference to the published record, so tests that compare across cycles first copy
  // absPos into a Vector2.
  static const WorldBallPos& ball(ModuleHarness& harness) { return *harness.get<WorldBallPos>(); }
};
} // namespace

TEST_F(WorldBallModelTest, AllZeroBeforeAnyReportOrUsableOwnBall)
{
  ProviderHarness harness;
  harness.ownBall(Vector2<>(3.0, 2.0), 0.3); // not above the threshold
  ASSERT_TRUE(harness.init());
  // 50 cycles make 1000 ms, well past the 500 ms wait, so only the low confidence can be keeping
  // the own ball out.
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
  ProviderHarness harness;
  harness.ownBall(Vector2<>(3.0, -2.0), 0.9);
  ASSERT_TRUE(harness.init());
  // The last pass runs at exactly 500 ms and must still publish zero: the wait has to be exceeded,
  // not just reached.
  while(harness.timeMs() < 500)
  {
    cycle(harness);
    EXPECT_EQ(ball(harness).absPos, Vector2<>());
  }
  cycle(harness); // 520 ms
  // An own ball is fused with a step of 0.033 s, whatever time has passed: p = 1 + 0.001089 +
  // 0.000001 = 1.00109, so the gain is 1.00109 / 5.00109, about 0.2002, and x becomes about
  // 0.6005.
  const double gain = firstGain(0.033);
  EXPECT_NEAR(gain, 0.2002, 1e-4);
  EXPECT_NEAR(ball(harness).absPos.x, gain * 3.0, 1e-9);
  EXPECT_NEAR(ball(harness).absPos.y, gain * -2.0, 1e-9);
  // The own ball's confidence of 0.9 is not passed on to the published ball.
  EXPECT_EQ(ball(harness).confidence, 0.0);

  // The next own update waits another 500 ms.
  const Vector2<> first = ball(harness).absPos;
  // These cycles run from 540 to 1020 ms. The last is exactly 500 ms after the update at 520 ms,
  // so the ball must not move until the cycle at 1040 ms.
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
  ProviderHarness harness;
  harness.fed<PlayerInfo>().unum = 4;
  ASSERT_TRUE(harness.init());
  cycle(harness);

  // Player 11's first report, received at 40 ms: the step is (40 + 1) ms.
  report(harness, 11, 5.0, 1.0);
  cycle(harness);
  // Here the step follows the receive time: 0.041 s gives p = 1.001682 and a gain of about 0.2003,
  // so x lands near 1.0013. The 0.5 s cap does not bite.
  const double gain = firstGain(std::min(0.5f, 41.f / 1000.f));
  EXPECT_NEAR(ball(harness).absPos.x, gain * 5.0, 1e-9);
  EXPECT_NEAR(ball(harness).absPos.y, gain * 1.0, 1e-9);

  // The same receive time again: not used again.
  const Vector2<> fused = ball(harness).absPos;
  // The slot keeps its receive time of 40 ms while the clock goes on to 80 ms. A model that
  // ignored the stamp would correct again and move the ball.
  cycle(harness);
  cycle(harness);
  EXPECT_EQ(ball(harness).absPos, fused);

  // A report in the own slot is ignored.
  report(harness, 4, -8.0, -8.0);
  cycle(harness);
  EXPECT_EQ(ball(harness).absPos, fused);

  // A newer report of player 11 pulls further towards it.
  report(harness, 11, 5.0, 1.0);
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
    void (*set)(ModuleHarness&);
  };
  const Case cases[] = {
    {"penalized", [](ModuleHarness& h) { h.fed<PlayerInfo>().penalized = true; }},
    {"fallen", [](ModuleHarness& h) { h.fed<FallState>().fallen = true; }},
    {"no ground contact", [](ModuleHarness& h) { h.fed<GroundContactState>().contact = false; }},
    {"no play mode yet", [](ModuleHarness& h) { h.fed<Gamestate>().playmodeInt = noPlayMode; }},
  };
  for(const Case& c : cases)
  {
    ProviderHarness harness;
    harness.ownBall(Vector2<>(3.0, -2.0), 1.0);
    c.set(harness);
    ASSERT_TRUE(harness.init());
    // 60 cycles reach 1200 ms, long after the 520 ms at which this own ball would be used if the
    // one changed input did not forbid it.
    for(int i = 0; i < 60; ++i)
      cycle(harness);
    EXPECT_EQ(ball(harness).absPos, Vector2<>()) << c.name;
  }

  // A teammate's report within the last 500 ms keeps the own ball out, even at full confidence.
  ProviderHarness harness;
  harness.ownBall(Vector2<>(-6.0, 4.0), 1.0);
  ASSERT_TRUE(harness.init());
  while(harness.timeMs() < 400)
    cycle(harness);
  report(harness, 3, 2.0, 2.0);
  cycle(harness);
  const Vector2<> teamBall = ball(harness).absPos;
  EXPECT_GT(teamBall.x, 0.0);
  // The report came in at 420 ms and these cycles end at 920 ms, exactly 500 ms later. The next
  // one, at 940 ms, takes the own ball, whose x of -6 pulls the estimate down.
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
  ProviderHarness harness;
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 100; ++i)
  {
    // Each pass stamps a new receive time, so all 100 reports are fused and draw the estimate
    // towards a point far outside the field.
    report(harness, 3, 40.0, -35.0);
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
  ProviderHarness harness;
  ASSERT_TRUE(harness.init());
  cycle(harness); // init runs before the first execute
  // The reference is kept for the whole loop, which works only as long as the provider goes on
  // using the same filter object.
  const LDS& filter = *harness.module<WorldModelProvider>()->filter();
  for(const Vector2<>& outlier : {Vector2<>(inf, 0.0), Vector2<>(nan, nan), Vector2<>(1e300, -inf)})
  {
    // A plain report before each outlier gives the filter a usable position again, so each outlier
    // meets a running estimate.
    report(harness, 5, 1.0, 1.0);
    cycle(harness);
    report(harness, 5, outlier.x, outlier.y);
    cycle(harness);
    for(std::size_t i = 1; i <= 6; ++i)
    {
      EXPECT_TRUE(std::isfinite(filter.x(i)));
      EXPECT_TRUE(std::isfinite(filter.getP()(i, i)));
    }
  }
  // A receive time far from the last one: the step is at most half a second.
  harness.fed<ReceivedBallPos>().timeReceived[5] = std::numeric_limits<int>::max();
  cycle(harness);
  EXPECT_TRUE(std::isfinite(ball(harness).absPos.x));
}

TEST_F(WorldBallModelTest, TheRangeCheckedFilterRejectsIndicesOutsideItsSizes)
{
  const LDS::Area field{{Range<>(-16.0, 16.0), Range<>(-11.0, 11.0)}};
  LDS filter(0.001, 2.0, field, 0.033);
  // Indices start at 1 and the state has six entries, so 6 is the last valid index and both 0 and
  // 7 must throw.
  EXPECT_NO_THROW(filter.x(6));
  EXPECT_THROW(filter.x(7), Kalman::OutOfBoundError);
  EXPECT_THROW(filter.x(0), Kalman::OutOfBoundError);
  EXPECT_THROW(filter.getP()(1, 7), Kalman::OutOfBoundError);
  try
  {
    // The throw comes from x() before anything is assigned. Catching the base class KalmanError
    // also covers OutOfBoundError, and the message has to name the bad index.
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
  // The last argument is the time step: 15 + 4 * 0.5 = 17 m along x, one metre past the edge,
  // while y goes to 2 - 1 * 0.5 = 1.5.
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
  // Crossing the edge along x clears the velocity along y and entries 5 and 6 as well, although y
  // stayed inside.
  for(std::size_t i : {1, 3, 5, 6})
    EXPECT_EQ(filter.x(i), 0.0) << i;
}
