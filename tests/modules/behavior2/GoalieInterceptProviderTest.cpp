// The goalkeeper's prediction of where a rolling ball crosses x = -15 m.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SetPlayFeeds.h"
#include "modules/behavior2/GoalieInterceptProvider.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
constexpr int cycleMs = 20;

class GoalieInterceptProviderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"GoalieInterceptProvider GoalieBallIntercept"}));
    feed<BallPos, FrameInfo, RobotPose, BallPercept, Gamestate, FallState, FieldDimensions>(*harness, fillDefaults);
    ASSERT_TRUE(harness->init());
  }

  /** One cycle with the ball at a field position, 20 ms after the last. */
  const GoalieBallIntercept& ballAt(double x, double y)
  {
    setBall(*harness, x, y);
    advance(*harness, cycleMs);
    harness->runCycles(1);
    return *harness->get<GoalieBallIntercept>();
  }

  /** A ball rolling from `start` by `step` per cycle, for `count` cycles; returns the next position. */
  Vector2<> roll(Vector2<> start, const Vector2<>& step, int count)
  {
    for(int i = 0; i < count; ++i, start += step)
      ballAt(start.x, start.y);
    return start;
  }

  const GoalieBallIntercept& out() { return *harness->get<GoalieBallIntercept>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(GoalieInterceptProviderTest, AnnouncesItselfOnceAndWaitsForTwelveObservations)
{
  const std::string printed = ModuleHarness::captureOutput([&] {
    for(int i = 0; i < 11; ++i)
    {
      const GoalieBallIntercept& output = ballAt(-2.0 - 0.1 * i, 0.0);
      EXPECT_EQ(output.ballConfidence, 0.0);
      EXPECT_EQ(output.velocity, Vector2<>());
      EXPECT_EQ(output.interceptPoint, Vector2<>());
      EXPECT_EQ(output.timeToIntercept, 0.0);
      EXPECT_EQ(output.movingCounter, 0);
    }
    ballAt(-3.1, 0.0);
    ballAt(-3.2, 0.0);
  });
  std::size_t count = 0;
  for(std::size_t at = printed.find("GoalieInterceptProvider init\n"); at != std::string::npos;
      at = printed.find("GoalieInterceptProvider init\n", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << printed;
  EXPECT_EQ(out().ballConfidence, 1.0);
  EXPECT_LT(out().velocity.x, 0.0);
}

TEST_F(GoalieInterceptProviderTest, StillBallHasNoVelocityAndKeepsTheLastCrossing)
{
  // 0.1 m per cycle: 5 m/s along y = 0.1 x + 1 towards the own goal.
  const Vector2<> step(-0.1, -0.01);
  const Vector2<> end = roll(Vector2<>(0.0, 1.0), step, 12);
  EXPECT_NEAR(out().interceptPoint.x, -15.0, 1e-9);
  EXPECT_NEAR(out().interceptPoint.y, -0.5, 1e-9);
  const double speed = step.abs() * 1000.0 / cycleMs;
  EXPECT_NEAR(out().velocity.abs(), speed, 1e-6);
  EXPECT_NEAR(out().velocity.y / out().velocity.x, 0.1, 1e-9);
  EXPECT_LT(out().velocity.x, 0.0);
  EXPECT_NEAR(out().timeToIntercept, (out().interceptPoint - (end - step)).abs() / speed, 1e-6);

  // The ball stops: once the history lies within 0.3 m (RMS) the velocity is 0
  // and the crossing stays; a ball jittering by 0.1 m counts as still.
  const Vector2<> crossing = out().interceptPoint;
  for(int i = 0; i < 12; ++i)
    ballAt(end.x + (i % 2) * 0.1, end.y);
  EXPECT_EQ(out().velocity, Vector2<>());
  EXPECT_EQ(out().interceptPoint, crossing);
}

TEST_F(GoalieInterceptProviderTest, MotionIsDebouncedOverTenCycles)
{
  const Vector2<> step(-0.1, 0.0);
  Vector2<> p = roll(Vector2<>(0.0, 0.0), step, 11);
  // Moving from the twelfth cycle on: the state switches after ten moving cycles.
  for(int moving = 1; moving <= 10; ++moving, p += step)
  {
    ballAt(p.x, p.y);
    EXPECT_EQ(out().movingCounter, moving);
    EXPECT_EQ(out().movingState, moving == 10 ? 1 : 0) << moving;
  }
  ballAt(p.x, p.y);
  EXPECT_EQ(out().movingCounter, 10);

  // Stopped: counted down once the ball counts as still, cleared after ten still cycles.
  int still = 0;
  for(int i = 0; i < 40 && out().movingState == 1; ++i)
  {
    ballAt(p.x, p.y);
    if(out().velocity == Vector2<>())
      ++still;
    EXPECT_EQ(out().movingCounter, 10 - still);
  }
  EXPECT_EQ(still, 10);
  EXPECT_EQ(out().movingState, 0);
}

TEST_F(GoalieInterceptProviderTest, FallenRobotOrTooFastBallPullsTheCrossingToTheMiddle)
{
  const Vector2<> step(-0.1, -0.01); // crossing at y = -0.5
  Vector2<> p = roll(Vector2<>(0.0, 1.0), step, 12);
  ASSERT_NEAR(out().interceptPoint.y, -0.5, 1e-9);

  // Fallen: (-15, 0) enters the average of the crossings so far (one before).
  harness->fed<FallState>().orientation = FallOrientation::fallenBackwards;
  p = roll(p, step, 3);
  EXPECT_EQ(out().velocity, Vector2<>());
  EXPECT_NEAR(out().interceptPoint.y, -0.5 / 4.0, 1e-9);
  EXPECT_TRUE(std::isinf(out().timeToIntercept)) << "a ball that does not arrive";

  // Upright again but the ball is faster than 10 m/s (0.3 m in 20 ms): once
  // the history holds only the fast ball, every crossing is (-15, 0).
  harness->fed<FallState>().orientation = FallOrientation::upright;
  roll(p, Vector2<>(-0.3, -0.03), 24);
  EXPECT_EQ(out().velocity, Vector2<>());
  EXPECT_EQ(out().interceptPoint, Vector2<>(-15.0, 0.0));
  EXPECT_FALSE(std::isnan(out().timeToIntercept));
}

TEST_F(GoalieInterceptProviderTest, VerticalAndRepeatedSamplesGiveNoUndefinedSlope)
{
  // Each position observed twice: the equal pairs have no slope and are left out.
  Vector2<> p(0.0, 1.0);
  const Vector2<> step(-0.2, -0.02);
  for(int i = 0; i < 12; ++i, p += step)
  {
    ballAt(p.x, p.y);
    ballAt(p.x, p.y);
  }
  EXPECT_NEAR(out().interceptPoint.y, -0.5, 1e-9);
  EXPECT_TRUE(std::isfinite(out().timeToIntercept));

  // Rolling parallel to the line x = -15: once the history holds only that
  // motion the ball never crosses the line.
  p = roll(Vector2<>(-5.0, -3.0), Vector2<>(0.0, 0.1), 12);
  const Vector2<> crossing = out().interceptPoint;
  roll(p, Vector2<>(0.0, 0.1), 12);
  EXPECT_NEAR(out().velocity.y, 5.0, 1e-9);
  EXPECT_EQ(out().velocity.x, 0.0);
  EXPECT_EQ(out().interceptPoint, crossing);
  EXPECT_TRUE(std::isinf(out().timeToIntercept));
}
