#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "math/Common.h"
#include "modules/skills/RRT/Line_Obstacle.h"
#include "modules/skills/RRT/Planner.h"
#include "modules/skills/RRT/Round_Obstacle.h"

using RRT::Obstacle;
using RRT::Planner;
using RRT::Round_Obstacle;

namespace
{
// The simulator field: 30 m x 20 m.
constexpr float fieldLength = 30.f;
constexpr float fieldWidth = 20.f;

struct Obstacles
{
  std::vector<std::unique_ptr<Obstacle>> owned;
  std::vector<Obstacle*> list;

  template <class O, class... Args>
  O& add(Args... args)
  {
    owned.push_back(std::make_unique<O>(args...));
    list.push_back(owned.back().get());
    return static_cast<O&>(*owned.back());
  }
};

// Eight discs of radius 0.4 on a circle of radius 1 around a point: the gaps
// between them are narrower than the 0.2 m steps can pass without landing inside.
Obstacles ring(const Vector2<>& centre, double radius = 1.0, double discRadius = 0.45)
{
  Obstacles obstacles;
  for(int k = 0; k < 8; ++k)
    obstacles.add<Round_Obstacle>(centre.x + radius * std::cos(k * pi_4), centre.y + radius * std::sin(k * pi_4),
                                  discRadius);
  return obstacles;
}

// A planner whose draws repeat: construction reseeds the process's one random
// sequence from the clock, so the test seeds it afterwards and draws the
// initial cache again, as construction does, from the seeded sequence.
std::unique_ptr<Planner> seededPlanner(unsigned seed, float length = fieldLength, float width = fieldWidth)
{
  auto planner = std::make_unique<Planner>(nullptr, length, width);
  std::srand(seed);
  std::vector<Vector2<>> cache;
  for(int i = 0; i < Planner::cacheSize; ++i)
    cache.push_back(planner->randomPoint());
  planner->rememberPath(cache);
  return planner;
}
} // namespace

TEST(RRTPlanner, ConstructionFillsTheCacheWithPointsOfTheSamplingArea)
{
  std::unique_ptr<Planner> plannerHolder = seededPlanner(1);
  Planner& planner = *plannerHolder;
  EXPECT_EQ(planner.eligibleCacheEntries(), 150);
  EXPECT_EQ(planner.storedCacheEntries(), 150);
  EXPECT_EQ(planner.lastCacheIndex(), -1);
  for(const Vector2<>& p : planner.cachedWaypoints())
  {
    EXPECT_LE(std::abs(p.x), 16.5);
    EXPECT_LE(std::abs(p.y), 11.5);
  }
  for(int i = 0; i < 1000; ++i)
  {
    const Vector2<> p = planner.randomPoint();
    ASSERT_LE(std::abs(p.x), 16.5);
    ASSERT_LE(std::abs(p.y), 11.5);
  }
}

TEST(RRTPlanner, StartAndTargetCloserThanTenCentimetresGiveTheTarget)
{
  std::unique_ptr<Planner> plannerHolder = seededPlanner(1);
  Planner& planner = *plannerHolder;
  const std::vector<Obstacle*> none;
  const Vector2<> start(1.0, 1.0), target(1.05, 1.02);
  const Vector2<> w = planner.plan(start, target, none);
  EXPECT_EQ(w, target);
  ASSERT_EQ(planner.lastPath().size(), 2u);
  EXPECT_EQ(planner.lastPath()[0], target);
  EXPECT_EQ(planner.lastPath()[1], start);
  EXPECT_EQ(planner.storedCacheEntries(), 1);
  EXPECT_EQ(planner.eligibleCacheEntries(), 1);
  EXPECT_EQ(planner.cachedWaypoints()[0], target);
}

TEST(RRTPlanner, WithoutObstaclesTheWaypointIsTheTarget)
{
  const std::vector<Obstacle*> none;
  for(const Vector2<>& target : {Vector2<>(0.15, 0.0), Vector2<>(3.0, 0.0), Vector2<>(-4.0, 6.0)})
  {
    std::unique_ptr<Planner> plannerHolder = seededPlanner(2);
    Planner& planner = *plannerHolder;
    const Vector2<> w = planner.plan(Vector2<>(0.0, 0.0), target, none);
    EXPECT_EQ(w, target) << target.x << ", " << target.y;
    EXPECT_EQ(planner.lastPath().front(), target);
    EXPECT_EQ(planner.lastPath().back(), Vector2<>(0.0, 0.0));
    EXPECT_EQ(planner.eligibleCacheEntries(), static_cast<int>(planner.lastPath().size()) - 1);
  }
}

TEST(RRTPlanner, StartInsideADiscEscapesOneMetreRadially)
{
  std::unique_ptr<Planner> plannerHolder = seededPlanner(1);
  Planner& planner = *plannerHolder;
  Obstacles obstacles;
  obstacles.add<Round_Obstacle>(0.0, 0.0, 1.0);
  const Vector2<> w = planner.plan(Vector2<>(0.5, 0.0), Vector2<>(-5.0, 0.0), obstacles.list);
  EXPECT_NEAR(w.x, 1.5, 1e-12);
  EXPECT_NEAR(w.y, 0.0, 1e-12);
  EXPECT_EQ(planner.eligibleCacheEntries(), 150) << "the escape changes nothing else";
  EXPECT_TRUE(planner.lastPath().empty());

  const Vector2<> centre = planner.plan(Vector2<>(0.0, 0.0), Vector2<>(-5.0, 0.0), obstacles.list);
  EXPECT_EQ(centre, Vector2<>(0.0, 0.0)) << "no direction away from the very centre";
}

TEST(RRTPlanner, WalksAroundADiscOnTheWay)
{
  std::unique_ptr<Planner> plannerHolder = seededPlanner(3);
  Planner& planner = *plannerHolder;
  Obstacles obstacles;
  obstacles.add<Round_Obstacle>(2.0, 0.0, 0.8);
  const Vector2<> start(0.0, 0.0), target(4.0, 0.0);
  Vector2<> position = start;
  // Follow the waypoints in 0.1 m steps, as a walking robot would, replanning each time.
  for(int i = 0; i < 200 && (position - target).abs() > 0.1; ++i)
  {
    const Vector2<> w = planner.plan(position, target, obstacles.list);
    Vector2<> step = w - position;
    ASSERT_GT(step.abs(), 0.0);
    position += step.normalize(std::min(0.1, step.abs()));
    ASSERT_FALSE(obstacles.list[0]->isInside(position)) << "step " << i;
  }
  EXPECT_LE((position - target).abs(), 0.1);
}

TEST(RRTPlanner, DrawsFromTheProcessWideSequence)
{
  std::unique_ptr<Planner> a = seededPlanner(1), b = seededPlanner(1);
  // The sampling area is the field plus 1.5 m on every side; x is drawn first.
  std::srand(42);
  const double r1 = std::rand(), r2 = std::rand();
  std::srand(42);
  const Vector2<> p = a->randomPoint();
  EXPECT_DOUBLE_EQ(p.x, r1 * 33.0 / 2147483647.0 - 16.5);
  EXPECT_DOUBLE_EQ(p.y, r2 * 23.0 / 2147483647.0 - 11.5);

  // With the same cache, the same seed repeats the plans.
  const std::vector<Vector2<>> lastPath = {Vector2<>(3.0, 2.0), Vector2<>(1.0, 3.5), Vector2<>(-1.0, 1.0)};
  a->rememberPath(lastPath);
  b->rememberPath(lastPath);
  Obstacles obstacles = ring(Vector2<>(3.0, 2.0), 1.0, 0.35);
  for(int i = 0; i < 20; ++i)
  {
    const Vector2<> start(-2.0 + 0.1 * i, 0.0);
    std::srand(100 + i);
    const Vector2<> wa = a->plan(start, Vector2<>(3.0, 2.0), obstacles.list);
    std::srand(100 + i);
    const Vector2<> wb = b->plan(start, Vector2<>(3.0, 2.0), obstacles.list);
    ASSERT_EQ(wa, wb) << i;
    ASSERT_EQ(a->lastPath(), b->lastPath()) << i;
  }

  // Construction reseeds the sequence from the clock (seconds) for every user
  // in the process, then draws the cache's points, two draws each.
  const auto nextAfterCache = [](std::time_t seed) {
    std::srand(static_cast<unsigned>(seed));
    for(int i = 0; i < 2 * Planner::cacheSize; ++i)
      std::rand();
    return std::rand();
  };
  std::srand(1);
  const std::time_t before = std::time(nullptr);
  Planner fresh(nullptr, fieldLength, fieldWidth);
  const int next = std::rand();
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(next == nextAfterCache(before) || next == nextAfterCache(after));
}

TEST(RRTPlanner, ATargetThatCannotBeReachedKeepsTheLastSuccessfulPathInTheCache)
{
  std::unique_ptr<Planner> plannerHolder = seededPlanner(5);
  Planner& planner = *plannerHolder;
  const std::vector<Obstacle*> none;
  planner.plan(Vector2<>(0.0, 0.0), Vector2<>(1.0, 0.0), none);
  const int k = planner.storedCacheEntries();
  ASSERT_GE(k, 5);
  ASSERT_LT(k, 150);
  EXPECT_EQ(planner.cachedWaypoints()[0], Vector2<>(1.0, 0.0));

  // A target inside a closed ring: every step towards it lands in a disc.
  Obstacles obstacles = ring(Vector2<>(8.0, 5.0), 1.0, 0.5);
  const Vector2<> w = planner.plan(Vector2<>(0.0, 0.0), Vector2<>(8.0, 5.0), obstacles.list);
  EXPECT_EQ(planner.storedCacheEntries(), k);
  EXPECT_EQ(planner.eligibleCacheEntries(), k);
  EXPECT_EQ(planner.cachedWaypoints()[0], Vector2<>(1.0, 0.0));
  for(const Obstacle* o : obstacles.list)
    EXPECT_FALSE(o->isInside(w));
  EXPECT_LT((w - Vector2<>(8.0, 5.0)).abs(), (Vector2<>(8.0, 5.0)).abs()) << "on the way to the target";
}

TEST(RRTPlanner, SamplingDrawsCachePointsOnlyAmongTheEligibleEntries)
{
  std::unique_ptr<Planner> plannerHolder = seededPlanner(9);
  Planner& planner = *plannerHolder;
  planner.rememberPath({Vector2<>(100.0, 0.0), Vector2<>(101.0, 0.0), Vector2<>(102.0, 0.0)});
  int targets = 0, cached = 0, random = 0;
  for(int i = 0; i < 10000; ++i)
  {
    const Vector2<> s = planner.sample(Vector2<>(-100.0, 0.0));
    if(s.x == -100.0)
    {
      ++targets;
      EXPECT_EQ(planner.lastCacheIndex(), -1);
    }
    else if(s.x >= 100.0)
    {
      ++cached;
      ASSERT_GE(planner.lastCacheIndex(), 0);
      ASSERT_LT(planner.lastCacheIndex(), 3);
      EXPECT_EQ(s.x, 100.0 + planner.lastCacheIndex());
    }
    else
    {
      ++random;
      EXPECT_EQ(planner.lastCacheIndex(), -1);
    }
  }
  EXPECT_NEAR(targets, 1000, 150);
  EXPECT_NEAR(cached, 7000, 300);
  EXPECT_NEAR(random, 2000, 200);

  planner.rememberPath({}); // nothing eligible: the cache share goes to random points
  for(int i = 0; i < 1000; ++i)
  {
    planner.sample(Vector2<>(-100.0, 0.0));
    ASSERT_EQ(planner.lastCacheIndex(), -1);
  }
}

TEST(RRTPlanner, ALongStraightPathFillsTheCacheWithoutWritingPastIt)
{
  // A sampling area of size 0 puts every random and cache point on the origin,
  // the target; the tree then grows one straight chain of 0.2 m steps from
  // 30 m away, and a disc around the target stops the last step. The target
  // is reached through the 0.3 m tolerance of a blocked target with the
  // longest path the iteration budget allows.
  std::unique_ptr<Planner> plannerHolder = seededPlanner(1, -3.f, -3.f);
  Planner& planner = *plannerHolder;
  Obstacles obstacles;
  obstacles.add<Round_Obstacle>(0.1, 0.0, 0.15);
  const Vector2<> start(-30.0, 0.0);
  planner.plan(start, Vector2<>(0.0, 0.0), obstacles.list);
  EXPECT_EQ(planner.lastPath().front(), Vector2<>(0.0, 0.0)) << "reached";
  EXPECT_LE(planner.storedCacheEntries(), 150);
  EXPECT_EQ(planner.storedCacheEntries(), static_cast<int>(planner.lastPath().size()) - 1);
  EXPECT_EQ(planner.storedCacheEntries(), 150);
  EXPECT_EQ(planner.cachedWaypoints()[0], Vector2<>(0.0, 0.0));
  EXPECT_NEAR(planner.cachedWaypoints()[149].x, -29.8, 1e-9);
}

TEST(RRTPlanner, NoTreeGrowthAndABlockedStepKeepTheRobotWhereItIs)
{
  // Discs all around the robot: every first step lands in one, so the path is
  // the start alone, and the short step towards the target crosses a disc.
  std::unique_ptr<Planner> plannerHolder = seededPlanner(1);
  Planner& planner = *plannerHolder;
  Obstacles obstacles = ring(Vector2<>(0.0, 0.0), 0.2, 0.1);
  const Vector2<> w = planner.plan(Vector2<>(0.0, 0.0), Vector2<>(-3.0, 0.0), obstacles.list);
  EXPECT_EQ(planner.lastPath().size(), 1u);
  EXPECT_EQ(w, Vector2<>(0.0, 0.0)) << "the step towards the target crosses a disc";

}
