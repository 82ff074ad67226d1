/*
 * Checks the geometry of the two obstacle shapes the planner uses: a disc, and a line segment with
 * a width around it. Both answer the same questions: whether a point is inside, whether a path
 * segment touches them, which way leads out, and which points around them are worth trying as
 * waypoints. Shrinking changes an obstacle in place, so that a given point ends up just outside.
 * The numbers are small enough to follow by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/Common.h"
#include "modules/skills/RRT/Line_Obstacle.h"
#include "modules/skills/RRT/Round_Obstacle.h"

using RRT::Line_Obstacle;
using RRT::Round_Obstacle;

TEST(RoundObstacle, BorderIsOutsideButATouchingSegmentIntersects)
{
  const Round_Obstacle disc(0.0, 0.0, 1.0);
  EXPECT_FALSE(disc.isInside(Vector2<>(1.0, 0.0)));
  EXPECT_TRUE(disc.isInside(Vector2<>(0.999, 0.0)));
  EXPECT_TRUE(disc.intersects(Vector2<>(0.0, 1.0), Vector2<>(2.0, 1.0)));    // tangent at (0, 1)
  EXPECT_FALSE(disc.intersects(Vector2<>(-1.0, 1.01), Vector2<>(1.0, 1.01)));
  EXPECT_TRUE(disc.intersects(Vector2<>(2.0, 0.0), Vector2<>(1.0, 0.0)));    // ends on the border
  // The infinite line through these points does cross the disc, but outside the stretch between
  // them. Both directions are tested, since the crossing lies past the end in one and before the
  // start in the other.
  EXPECT_FALSE(disc.intersects(Vector2<>(3.0, 0.0), Vector2<>(2.0, 0.0)));   // on the line through the centre, beyond
  EXPECT_FALSE(disc.intersects(Vector2<>(2.0, 0.0), Vector2<>(3.0, 0.0)));   // starts behind the far end
}

TEST(RoundObstacle, ShrinkToExcludeLeavesThePointJustOutside)
{
  Round_Obstacle disc(0.0, 0.0, 1.0);
  disc.shrinkToExclude(Vector2<>(0.5, 0.0));
  EXPECT_NEAR(disc.radius, 0.499, 1e-12);
  // The square is stored separately and has to follow each change of the radius, because the
  // inside test works with it.
  EXPECT_DOUBLE_EQ(disc.radiusSquared, disc.radius * disc.radius);
  EXPECT_FALSE(disc.isInside(Vector2<>(0.5, 0.0)));

  disc.shrinkToExclude(Vector2<>(3.0, 0.0)); // outside: unchanged
  EXPECT_NEAR(disc.radius, 0.499, 1e-12);
}

TEST(RoundObstacle, ShrinkingAroundItsOwnCentreNeverKeepsThePointInside)
{
  // A robot standing (almost) on the obstacle's centre, e.g. itself in the
  // teammate list: a negative radius would still contain it through its square.
  Round_Obstacle disc(1.0, 1.0, 0.7);
  // The point is 0.0002 from the centre, less than the 0.001 margin, so the plain result would be
  // -0.0008. Its square, 6.4e-7, exceeds the squared distance of 4e-8, and the point would count
  // as inside. The radius therefore stops at zero.
  disc.shrinkToExclude(Vector2<>(1.0002, 1.0));
  EXPECT_EQ(disc.radius, 0.0);
  EXPECT_FALSE(disc.isInside(Vector2<>(1.0002, 1.0)));
  EXPECT_FALSE(disc.isInside(Vector2<>(1.0, 1.0)));
}

TEST(RoundObstacle, AwayVectorAndWaypoints)
{
  const Round_Obstacle disc(1.0, 1.0, 0.5);
  // The vector is the point minus the centre, (3 - 1, 0 - 1), and is not normalised.
  const Vector2<> away = disc.awayVector(Vector2<>(3.0, 0.0));
  EXPECT_DOUBLE_EQ(away.x, 2.0);
  EXPECT_DOUBLE_EQ(away.y, -1.0);

  std::vector<Vector2<>> points(1); // appended to, not replaced
  // A disc gives eight points on its border, 45 degrees apart, and the large spacing passed here
  // does not change that. Index 0 holds the point that was there before, so index 3 is the one at
  // 90 degrees.
  disc.addWaypoints(points, 123.0);
  ASSERT_EQ(points.size(), 9u);
  EXPECT_DOUBLE_EQ(points[1].x, 1.5);
  EXPECT_DOUBLE_EQ(points[1].y, 1.0);
  EXPECT_NEAR(points[3].x, 1.0, 1e-12);
  EXPECT_NEAR(points[3].y, 1.5, 1e-12);
  EXPECT_NEAR(points[8].x, 1.0 + 0.5 * std::cos(fromDegrees(315.0)), 1e-12);
  EXPECT_NEAR(points[8].y, 1.0 + 0.5 * std::sin(fromDegrees(315.0)), 1e-12);
}

TEST(LineObstacle, InsideIsWithinTheWidthInclusive)
{
  const Line_Obstacle line(0.0, 0.0, 1.0, 0.0, 0.2);
  EXPECT_TRUE(line.isInside(Vector2<>(-0.2, 0.0))); // exactly `width` behind A
  EXPECT_TRUE(line.isInside(Vector2<>(1.2, 0.0)));  // and beyond B
  EXPECT_FALSE(line.isInside(Vector2<>(-0.2001, 0.0)));
  EXPECT_TRUE(line.isInside(Vector2<>(0.5, 0.19)));
  EXPECT_FALSE(line.isInside(Vector2<>(0.5, 0.21)));
  // The ends are round, not square: both offsets from B are 0.15, below the width, but the
  // distance is not.
  EXPECT_FALSE(line.isInside(Vector2<>(1.15, 0.15))); // 0.212 m from B
}

TEST(LineObstacle, Intersection)
{
  const Line_Obstacle line(0.0, 0.0, 1.0, 0.0, 0.2);
  struct Case
  {
    Vector2<> p, q;
    bool expected;
    const char* what;
  };
  // Checking for a crossing and for the path's end points is not enough. In the case at x = -0.15
  // the path misses the segment and both its ends are far away, yet it passes 0.15 m from A.
  const Case cases[] = {
    {{0.5, 1.0}, {0.5, -1.0}, true, "crosses the segment (vertical)"},
    {{0.0, 1.0}, {1.0, -1.0}, true, "crosses the segment (oblique)"},
    {{1.1, 1.0}, {1.1, 0.1}, true, "no crossing, but ends within 0.2 m of B"},
    {{2.0, 1.0}, {3.0, 1.0}, false, "far away"},
    {{-1.0, 0.3}, {2.0, 0.3}, false, "parallel, 0.3 m off"},
    {{-1.0, 0.15}, {2.0, 0.15}, true, "parallel, within the width"},
    {{0.5, 0.0}, {0.5, 0.0}, true, "a point segment inside"},
    {{0.5, 1.0}, {0.5, 0.25}, false, "stops 0.25 m short"},
    {{-0.15, 1.0}, {-0.15, -1.0}, true, "passes A within the width"},
    {{-0.25, 1.0}, {-0.25, -1.0}, false, "passes A just outside the width"},
  };
  for(const Case& c : cases)
  {
    EXPECT_EQ(line.intersects(c.p, c.q), c.expected) << c.what;
    // Swapping the end points must not change the answer.
    EXPECT_EQ(line.intersects(c.q, c.p), c.expected) << c.what << " (reversed)";
  }
}

TEST(LineObstacle, AwayVectorFromTheNearestPointOfTheSegment)
{
  const Line_Obstacle line(0.0, 0.0, 1.0, 0.0, 0.2);
  // Past B the nearest point is B itself, so the vector is (2 - 1, 1 - 0). Between the ends it is
  // the foot of the perpendicular, and before A it is A.
  const Vector2<> a = line.awayVector(Vector2<>(2.0, 1.0));
  EXPECT_DOUBLE_EQ(a.x, 1.0);
  EXPECT_DOUBLE_EQ(a.y, 1.0);
  const Vector2<> b = line.awayVector(Vector2<>(0.5, -0.3));
  EXPECT_DOUBLE_EQ(b.x, 0.0);
  EXPECT_DOUBLE_EQ(b.y, -0.3);
  const Vector2<> c = line.awayVector(Vector2<>(-1.0, 0.5));
  EXPECT_DOUBLE_EQ(c.x, -1.0);
  EXPECT_DOUBLE_EQ(c.y, 0.5);
  EXPECT_DOUBLE_EQ(line.center().x, 0.5);

  // Without a length there is no direction to project the point onto.
  const Line_Obstacle point(2.0, 2.0, 2.0, 2.0, 0.2); // zero length: away from A
  const Vector2<> d = point.awayVector(Vector2<>(3.0, 2.0));
  EXPECT_DOUBLE_EQ(d.x, 1.0);
  EXPECT_DOUBLE_EQ(d.y, 0.0);
}

TEST(LineObstacle, ShrinkToExclude)
{
  Line_Obstacle line(0.0, 0.0, 1.0, 0.0, 0.2);
  line.shrinkToExclude(Vector2<>(0.5, 0.1));
  EXPECT_NEAR(line.width, 0.099, 1e-12);
  EXPECT_FALSE(line.isInside(Vector2<>(0.5, 0.1)));
  // Starts from the 0.099 left by the first call. The point is 0.05 from B, which less the margin
  // gives 0.049.
  line.shrinkToExclude(Vector2<>(1.05, 0.0)); // beyond B: distance to B
  EXPECT_NEAR(line.width, 0.049, 1e-12);
  EXPECT_FALSE(line.isInside(Vector2<>(1.05, 0.0)));
}

TEST(LineObstacle, WaypointsAreTwoHalfCircles)
{
  const Line_Obstacle line(0.0, 0.0, 1.0, 0.0, 0.2);
  std::vector<Vector2<>> points;
  // The step is spacing over width, 0.1 / 0.2. Seven angles fit into half a turn, as 3.5 would
  // exceed pi, and the two ends together give 14 points.
  line.addWaypoints(points, 0.1); // angular step 0.5 rad: 0, 0.5, ..., 3.0
  ASSERT_EQ(points.size(), 14u);
  EXPECT_NEAR(points[0].x, 0.0, 1e-12); // A turned a quarter left of A->B
  EXPECT_NEAR(points[0].y, 0.2, 1e-12);
  for(int i = 0; i < 7; ++i)
    EXPECT_LE(points[i].x, 1e-12) << "the half circle around A faces away from B";
  EXPECT_NEAR(points[7].x, 1.0, 1e-12); // B turned a quarter left of B->A
  EXPECT_NEAR(points[7].y, -0.2, 1e-12);
  for(int i = 7; i < 14; ++i)
    EXPECT_GE(points[i].x, 1.0 - 1e-12);

  points.clear();
  // Each end still contributes its first point, hence two.
  line.addWaypoints(points, 0.0); // a zero spacing must not loop for ever
  EXPECT_EQ(points.size(), 2u);
}
