// The opponent analysis: approach speeds measured on a still ball and the
// quickest opponent's time to the ball.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SetPlayFeeds.h"
#include "modules/behavior2/OppAnalyzer.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
class OppAnalyzerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"OppAnalyzer OppInfo"}));
    feed<FrameInfo, Gamestate, BallPos, OtherRobots>(*harness, fillDefaults);
    ASSERT_TRUE(harness->init());
  }

  const OppInfo& cycle(int milliseconds = 40)
  {
    advance(*harness, milliseconds);
    harness->runCycles(1);
    return *harness->get<OppInfo>();
  }

  /** One opponent at a distance from the ball at the centre (the ball stays still). */
  void opponentAt(double distance, bool lying = false)
  {
    harness->fed<OtherRobots>().opponents = {robotAt(1, distance, 0.0)};
    if(lying)
      harness->fed<OtherRobots>().opponents[0].upright.z = -0.5;
  }

  /**
   * A still ball, the opponent standing at 5 m long enough to fill the
   * distance ring, then stepping to 4 m: the smoothed distance falls by 0.1 m
   * per cycle for `approachCycles` cycles. The approach then ends by itself
   * (the smoothed distance stops falling) or, when `endEarly`, by the ball
   * moving in the next cycle. With 40 ms cycles and ten falling cycles the
   * measured speed is (4.4 - 4.0) m / 0.4 s = 1 m/s.
   */
  void approach(int approachCycles, bool endEarly)
  {
    opponentAt(5.0);
    for(int i = 0; i < 12; ++i)
      cycle();
    opponentAt(4.0);
    for(int i = 0; i < approachCycles; ++i)
      cycle();
    if(endEarly)
      setBall(*harness, 0.2, 0.0);
    cycle();
    setBall(*harness, 0.0, 0.0);
    cycle(); // the ball has moved back: not still either
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(OppAnalyzerTest, WithoutOpponentsNoApproachAndTheTimeIsTheNoInformationValue)
{
  for(int i = 0; i < 30; ++i)
  {
    const OppInfo& info = cycle();
    EXPECT_EQ(info.oppApproachSpeed, 0.0);
    EXPECT_EQ(info.oppTimeToBall, 100000.0);
  }
}

TEST_F(OppAnalyzerTest, WithoutASpeedSampleTheTimeIsFiniteEvenForAnOpponentAtTheBall)
{
  // Once divided by a zero speed: infinity, or 0/0 for an opponent at the ball.
  for(double distance : {3.0, 0.1, 0.0})
  {
    opponentAt(distance);
    const OppInfo& info = cycle();
    EXPECT_EQ(info.oppApproachSpeed, 0.0);
    EXPECT_EQ(info.oppTimeToBall, 100000.0) << distance;
  }
}

TEST_F(OppAnalyzerTest, TenCycleApproachGivesOneSampleNineCyclesNone)
{
  approach(9, true);
  EXPECT_EQ(harness->get<OppInfo>()->oppApproachSpeed, 0.0) << "9 cycles are too short";

  approach(10, false);
  const OppInfo& info = *harness->get<OppInfo>();
  EXPECT_NEAR(info.oppApproachSpeed, 1.0, 1e-9);

  // A second sample, twice as fast (20 ms cycles): the mean of both.
  opponentAt(5.0);
  for(int i = 0; i < 12; ++i)
    cycle(20);
  opponentAt(4.0);
  for(int i = 0; i < 11; ++i)
    cycle(20);
  EXPECT_NEAR(harness->get<OppInfo>()->oppApproachSpeed, 1.5, 1e-9);
}

TEST_F(OppAnalyzerTest, ApproachOutsidePlayOnOrTooCloseIsNotRecorded)
{
  harness->fed<Gamestate>().playmodeInt = oppFreeKick;
  approach(10, false);
  EXPECT_EQ(harness->get<OppInfo>()->oppApproachSpeed, 0.0);

  // Play on, but the smoothed distance falls from 1.25 m to 0 in ten steps
  // of 0.125 m: it is no longer above 0.3 m in the eighth, which ends the
  // approach after seven entries.
  opponentAt(1.25);
  for(int i = 0; i < 12; ++i)
    cycle(); // still outside play on: the walk from 4 m is not recorded either
  harness->fed<Gamestate>().playmodeInt = playOn;
  opponentAt(0.0);
  for(int i = 0; i < 12; ++i)
    cycle();
  EXPECT_EQ(harness->get<OppInfo>()->oppApproachSpeed, 0.0);
}

TEST_F(OppAnalyzerTest, QuickestOpponentWithLyingPenalty)
{
  approach(10, false); // 1 m/s
  const OppInfo& info = *harness->get<OppInfo>();
  ASSERT_NEAR(info.oppApproachSpeed, 1.0, 1e-9);

  struct Case
  {
    const char* what;
    std::vector<OtherRobotsData::Robot> opponents;
    double expectedMs;
  };
  const auto lying = [](OtherRobotsData::Robot robot) {
    robot.upright.z = 0.1;
    return robot;
  };
  const Case cases[] = {
    {"standing at 3 m", {robotAt(1, 3.0, 0.0)}, 2800.0},
    {"at the ball", {robotAt(1, 0.1, 0.0)}, 0.0},
    // Lying near the ball: chosen with 0.3 s, then charged the 2 s.
    {"lying at 0.5 m", {lying(robotAt(1, 0.5, 0.0))}, 2300.0},
    {"lying at 0.5 m beats one standing at 1.5 m", {robotAt(2, 0.0, 1.5), lying(robotAt(1, 0.5, 0.0))}, 2300.0},
    {"lying at 1 m", {lying(robotAt(1, 1.0, 0.0))}, 2800.0},
    {"lying at 1 m loses to one standing at 2.5 m", {lying(robotAt(1, 1.0, 0.0)), robotAt(2, 0.0, -2.5)}, 2300.0},
    // Equal times: the first is kept (only the lying one is charged afterwards).
    {"equal times, lying first", {lying(robotAt(1, 0.5, 0.0)), robotAt(2, 0.0, 0.5)}, 2300.0},
    {"equal times, standing first", {robotAt(2, 0.0, 0.5), lying(robotAt(1, 0.5, 0.0))}, 300.0},
  };
  for(const Case& c : cases)
  {
    harness->fed<OtherRobots>().opponents = c.opponents;
    cycle();
    EXPECT_NEAR(info.oppTimeToBall, c.expectedMs, 1e-6) << c.what;
  }
}

TEST_F(OppAnalyzerTest, ApproachWithoutTimeProgressGivesNoSpeed)
{
  // Frames that all carry the same time would give an infinite speed (and a
  // time to the ball of 0 for every opponent).
  opponentAt(5.0);
  for(int i = 0; i < 12; ++i)
    cycle(0);
  opponentAt(4.0);
  for(int i = 0; i < 11; ++i)
    cycle(0);
  const OppInfo& info = *harness->get<OppInfo>();
  EXPECT_EQ(info.oppApproachSpeed, 0.0);
  EXPECT_EQ(info.oppTimeToBall, 100000.0);
}
