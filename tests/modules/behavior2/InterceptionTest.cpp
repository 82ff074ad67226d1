// Interception points on the line along which the opponent at the ball is
// expected to kick it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SetPlayFeeds.h"
#include "math/Common.h"
#include "modules/behavior2/Interception.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
class InterceptionTest : public testing::Test
{
protected:
  void SetUp() override { start(); }

  void start()
  {
    harness.reset();
    harness = std::make_unique<ModuleHarness>(processConfig({"Interception InterceptPosition"}));
    feed<FieldDimensions, PlayerInfo, RobotPose, OtherRobots, TeamOtherRobots, BallPos>(*harness, fillDefaults);
    ASSERT_TRUE(harness->init());
    harness->runCycles(1);
  }

  const InterceptPosition& cycle(int count = 1)
  {
    harness->runCycles(count);
    return *harness->get<InterceptPosition>();
  }

  Interception& module() { return *harness->module<Interception>(); }

  std::unique_ptr<ModuleHarness> harness;
};

void expectNear(const Vector2<>& actual, const Vector2<>& expected, const std::string& what, double tolerance = 1e-9)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}
} // namespace

TEST_F(InterceptionTest, InterceptPointOnTheKickLine)
{
  struct Case
  {
    const char* what;
    Vector2<> robot, start;
    double direction;
    Vector2<> expected;
  };
  const Case cases[] = {
    {"1 m ahead on the line", {1.0, 0.0}, {0.0, 0.0}, 0.0, {7.0 / 11.0, 0.0}},
    {"1 m behind: both roots negative", {-1.0, 0.0}, {0.0, 0.0}, 0.0, {3.0, 0.0}},
    {"far off the line: at most 3 m", {0.0, 8.0}, {0.0, 0.0}, pi_2, {0.0, 3.0}},
    {"leaving through the left side line", {0.0, 5.0}, {0.0, 9.5}, pi_2, {0.0, 10.0}},
    {"leaving through the right side line", {0.0, -5.0}, {2.0, -9.0}, -pi_2, {2.0, -10.0}},
    {"leaving through the own goal line", {-13.0, 0.0}, {-14.0, 0.0}, pi, {-15.0, 0.0}},
    {"at the start", {0.0, 0.0}, {0.0, 0.0}, 0.0, {1.0 / 11.0, 0.0}},
  };
  for(const Case& c : cases)
  {
    expectNear(module().computeInterceptPoint(c.robot, c.start, c.direction), c.expected, c.what);
    // The general form with the same ratio and offset gives the same point.
    expectNear(module().computeInterceptPointGeneral(c.robot, c.start, c.direction, 1.2, -0.2), c.expected, c.what,
               1e-9);
  }
  // As fast as the ball: the point equally far from robot and start.
  expectNear(module().computeInterceptPointGeneral({2.0, 0.0}, {0.0, 0.0}, 0.0, 1.0, 0.0), {1.0, 0.0}, "equal speed");
  // The stored kick direction is not wrapped: whole turns do not matter.
  expectNear(module().computeInterceptPoint({1.0, 0.0}, {0.0, 0.0}, 4.0 * pi), {7.0 / 11.0, 0.0}, "two turns");
}

TEST_F(InterceptionTest, EveryPointIsTheBallWithoutAnOpponentAtIt)
{
  setRobot(*harness, -3.0, 1.0);
  setBall(*harness, 2.0, 1.0);
  harness->fed<OtherRobots>().teammates = {robotAt(3, 0.0, 0.0), robotAt(4, -5.0, 2.0)};
  // Only opponents beyond the ball (seen from the own goal) count, and only within 1 m.
  harness->fed<OtherRobots>().opponents = {robotAt(2, 1.5, 1.0), robotAt(5, 3.5, 1.0)};
  for(const Vector2<>& point : cycle(5).points)
    expectNear(point, {2.0, 1.0}, "no opponent beyond the ball nearby");

  harness->fed<OtherRobots>().opponents = {robotAt(5, 2.8, 1.0)};
  cycle();
  EXPECT_NE(harness->get<InterceptPosition>()->points[4], Vector2<>(2.0, 1.0));
  harness->fed<OtherRobots>().opponents = {};
  for(const Vector2<>& point : cycle().points)
    expectNear(point, {2.0, 1.0}, "opponent gone");
}

TEST_F(InterceptionTest, PlayersCutTheLineFromTheOpponentThroughTheBall)
{
  setRobot(*harness, -3.0, 0.0);
  setBall(*harness, 0.5, 0.0);
  harness->fed<OtherRobots>().opponents = {robotAt(7, 1.0, 0.0)};
  // Teammate 3 stands on the kick line 1 m ahead of the opponent; 4 is this robot's own entry.
  harness->fed<OtherRobots>().teammates = {robotAt(3, 0.0, 0.0), robotAt(5, 0.9, 0.0)};
  const InterceptPosition& output = cycle(700); // the kick direction settles on pi

  const Vector2<> opponent(1.0, 0.0);
  expectNear(output.points[4], {1.0 - 7.0 / 11.0, 0.0}, "teammate 3", 1e-6);
  expectNear(output.points[0], module().computeInterceptPoint({-3.0, 0.0}, opponent, pi), "own", 1e-6);
  EXPECT_LT(output.points[0].x, -1.0);
  // A point nearer to the opponent than the ball is replaced by the ball.
  expectNear(output.points[6], {0.5, 0.0}, "teammate 5 beside the opponent");

  // The goalkeeper keeps its own point on the ball; its teammates' points are still computed.
  harness->fed<PlayerInfo>().unum = 1;
  cycle();
  expectNear(output.points[0], {0.5, 0.0}, "goalkeeper");
  expectNear(output.points[4], {1.0 - 7.0 / 11.0, 0.0}, "teammate 3 of the goalkeeper", 1e-6);
}

TEST_F(InterceptionTest, TeammateNumbersWithoutASlotAreIgnored)
{
  setRobot(*harness, -3.0, 0.0);
  setBall(*harness, 0.5, 0.0);
  harness->fed<OtherRobots>().opponents = {robotAt(7, 1.0, 0.0)};
  const InterceptPosition& output = cycle(3);
  const InterceptPoints before = output.points;
  harness->fed<OtherRobots>().teammates = {robotAt(0, -2.0, 0.0), robotAt(12, -2.0, 0.0), robotAt(-1, -2.0, 0.0),
                                    robotAt(11, -2.0, 0.0)};
  cycle();
  expectNear(output.points[1], before[1], "number 0 keeps the previous point");
  EXPECT_NE(output.points[12], before[12]) << "number 11 has the last slot";
}

TEST_F(InterceptionTest, ChosenOpponentChangesOnlyForOneAtLeastAFifthOfAMetreNearer)
{
  // Seen through the 1 m threshold of "opponent near the ball": the opponent
  // kept at 1.1 m is not near, the other one would be.
  for(bool keptFirst : {true, false})
  {
    start();
    setBall(*harness, 0.0, 0.0);
    harness->fed<OtherRobots>().teammates = {robotAt(3, -2.0, 0.0)};
    const OtherRobotsData::Robot kept = robotAt(5, 1.1, 0.0);
    harness->fed<OtherRobots>().opponents = {kept};
    cycle();
    for(double other : {0.95, 0.91})
    {
      harness->fed<OtherRobots>().opponents = keptFirst
                                                  ? std::vector<OtherRobotsData::Robot>{kept, robotAt(6, other, 0.0)}
                                                  : std::vector<OtherRobotsData::Robot>{robotAt(6, other, 0.0), kept};
      expectNear(cycle().points[4], {0.0, 0.0}, "kept at 1.1 m, other at " + std::to_string(other));
    }
    harness->fed<OtherRobots>().opponents = keptFirst
                                                ? std::vector<OtherRobotsData::Robot>{kept, robotAt(6, 0.85, 0.0)}
                                                : std::vector<OtherRobotsData::Robot>{robotAt(6, 0.85, 0.0), kept};
    EXPECT_NE(cycle().points[4], Vector2<>(0.0, 0.0)) << "switched to the opponent 0.25 m nearer";
  }
}
