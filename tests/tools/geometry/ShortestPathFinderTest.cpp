/*
 * Runs breadth-first and best-first searches over triangulated polygons and checks the path, the
 * portals it crosses and the funnel derived from them. A fixture cuts the holes out of an outline
 * one after the other, splits the result into monotone pieces and triangulates it; the searches
 * then work on the half-edges it lists. Most tests put both searches through the same
 * expectations. The fixture has to outlive the finder's results, since portals and funnel chains
 * point at its corners.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ModuleHarness.h"
#include "tools/geometry/ShortestPathFinder.h"
#include "tools/geometry/Subdivision.h"

using testsupport::ModuleHarness;

namespace
{
/** A triangulated free space: a polygon minus optional holes. */
struct FreeSpace
{
  // Declared before the subdivisions, so it is destroyed after them and the addresses they were
  // given stay valid to the end. Separate allocations keep those addresses fixed while the vector
  // grows.
  std::vector<std::unique_ptr<Vector2<>>> points;
  std::vector<std::unique_ptr<Subdivision>> subdivisions;
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;

  std::vector<const Vector2<>*> add(std::initializer_list<Vector2<>> corners)
  {
    std::vector<const Vector2<>*> polygon;
    for(const Vector2<>& c : corners)
    {
      points.push_back(std::make_unique<Vector2<>>(c));
      polygon.push_back(points.back().get());
    }
    return polygon;
  }

  FreeSpace(std::initializer_list<Vector2<>> outline, std::vector<std::vector<Vector2<>>> holes = {})
  {
    subdivisions.push_back(std::make_unique<Subdivision>(add(outline)));
    for(const auto& hole : holes)
    {
      std::vector<const Vector2<>*> polygon;
      for(const Vector2<>& c : hole)
      {
        points.push_back(std::make_unique<Vector2<>>(c));
        polygon.push_back(points.back().get());
      }
      // Taken before the next push_back: the vector may move its unique_ptrs, but the subdivision
      // itself stays where it is.
      Subdivision* free = subdivisions.back().get();
      subdivisions.push_back(std::make_unique<Subdivision>(polygon));
      Subdivision* obstacle = subdivisions.back().get();
      subdivisions.push_back(std::make_unique<Subdivision>());
      // Mode 2 takes the hole away from the free space so far. The inputs are kept as well, so one
      // hole leaves three subdivisions, and the last one is always the current free space.
      subdivisions.back()->overlay(*free, *obstacle, 2);
    }
    // Triangulation works on monotone pieces, so this has to run first, and only once all holes
    // are cut out.
    subdivisions.back()->makeMonotone();
    subdivisions.back()->triangulate(diagonals, triangles);
  }
};

// As a named object the list keeps its corner array alive for the whole program. The four heights
// 0, 0.5, 4 and 3.5 all differ, which avoids the tie message.
const std::initializer_list<Vector2<>> quadrilateral = {{0.0, 0.0}, {4.0, 0.5}, {4.5, 4.0}, {-0.5, 3.5}};
} // namespace

TEST(ShortestPathFinderTest, InsideTriangleCountsOnlyCounterClockwiseStrictInsides)
{
  FreeSpace space({{0.0, 0.0}, {4.0, 1.0}, {1.0, 3.0}});
  ASSERT_EQ(1u, space.triangles.size());
  const Edge* e = space.triangles[0];
  EXPECT_TRUE(ShortestPathFinder::insideTriangle(e, Vector2<>(1.5, 1.2)));
  EXPECT_FALSE(ShortestPathFinder::insideTriangle(e->twin, Vector2<>(1.5, 1.2))); // the clockwise outside cycle
  EXPECT_FALSE(ShortestPathFinder::insideTriangle(e, Vector2<>(5.0, 5.0)));
  std::string out = ModuleHarness::captureOutput([&] {
    // The side follows y = x / 4, so x = 2 gives exactly 0.5. The point counts as outside and the
    // tie is reported once.
    EXPECT_FALSE(ShortestPathFinder::insideTriangle(e, Vector2<>(2.0, 0.5))); // on the side (0,0)-(4,1)
  });
  EXPECT_EQ("DEGENERATE PARAMETER!\n", out);
}

TEST(ShortestPathFinderTest, StartAndGoalInOneTriangleGiveTheStraightPath)
{
  FreeSpace space(quadrilateral);
  for(bool bestFirst : {false, true})
  {
    ShortestPathFinder finder;
    const Vector2<> start(1.0, 0.5);
    const Vector2<> goal(2.0, 0.6);
    bestFirst ? finder.findPathBestFirst(space.triangles, start, goal) : finder.findPath(space.triangles, start, goal);
    ASSERT_EQ(2u, finder.path.size());
    // Without a search the path runs from start to goal. This is the reverse of a path through
    // several triangles, where the goal comes first.
    EXPECT_EQ(start, finder.path[0]);
    EXPECT_EQ(goal, finder.path[1]);
    // No side is crossed, so portals and funnel stay empty and only the path carries the answer.
    EXPECT_TRUE(finder.portals.empty());
    EXPECT_TRUE(finder.funnel.firstChain.empty());
    EXPECT_TRUE(finder.funnel.secondChain.empty());
  }
}

TEST(ShortestPathFinderTest, NeighbouringTrianglesGiveThreePortalsThroughTheSharedSide)
{
  // Each side of the diagonal (0,0)-(4.5,4) or (4,0.5)-(-0.5,3.5) holds one of these.
  const Vector2<> a(3.6, 1.0);
  const Vector2<> b(0.2, 2.9);
  for(bool bestFirst : {false, true})
    for(const auto& [start, goal] : {std::make_pair(a, b), std::make_pair(b, a)})
    {
      // The breadth-first search leaves its marks: every search on a fresh triangulation.
      FreeSpace space(quadrilateral);
      ASSERT_EQ(1u, space.diagonals.size());
      const PointPair shared = space.diagonals[0];
      // Either diagonal is accepted, so the expected crossing is computed from the one chosen:
      // (2.25, 2) for (0,0)-(4.5,4), or (1.75, 2) for the other.
      const Vector2<> midpoint = (*shared.first + *shared.second) * 0.5;
      ShortestPathFinder finder;
      bestFirst ? finder.findPathBestFirst(space.triangles, start, goal) : finder.findPath(space.triangles, start, goal);
      ASSERT_EQ(3u, finder.path.size());
      EXPECT_EQ(goal, finder.path[0]);
      EXPECT_NEAR(midpoint.x, finder.path[1].x, 1e-12);
      EXPECT_NEAR(midpoint.y, finder.path[1].y, 1e-12);
      EXPECT_EQ(start, finder.path[2]);
      ASSERT_EQ(3u, finder.portals.size());
      // The start portal consists of two copies of the start. Which copy comes first depends on
      // the direction of travel, so both are allowed.
      EXPECT_EQ(finder.startCopyA.get() == finder.portals[0].first || finder.startCopyB.get() == finder.portals[0].first,
                true);
      // Heading to smaller x, the higher point comes first; to greater x, the lower one.
      const bool towardsPositiveX = goal.x > start.x;
      for(const Portal& p : finder.portals)
        EXPECT_EQ(towardsPositiveX, p.first->y < p.second->y);
      // Both chains begin at the same apex and end at the two sides of the goal portal. A common
      // count of 1 means that they share nothing but the apex.
      EXPECT_EQ(finder.portals[0].first, finder.funnel.firstChain.front());
      EXPECT_EQ(finder.portals[0].first, finder.funnel.secondChain.front());
      EXPECT_EQ(finder.portals[2].first, finder.funnel.firstChain.back());
      EXPECT_EQ(finder.portals[2].second, finder.funnel.secondChain.back());
      EXPECT_EQ(1u, finder.funnel.commonCount); // a straight view: no corner on the way
    }
}

TEST(ShortestPathFinderTest, APathAroundAHoleBendsAtOneOfTheHolesCorners)
{
  // The hole blocks the straight line from (-8, 0) to (8, 0): the taut path
  // bends once, at its lowest or its highest corner.
  for(bool bestFirst : {false, true})
  {
    FreeSpace space({{-10.0, -9.8}, {10.1, -9.9}, {10.2, 9.7}, {-10.3, 9.6}},
                    {{{0.05, -1.5}, {1.0, 0.1}, {0.1, 4.2}, {-0.9, 0.3}}});
    ShortestPathFinder finder;
    // The hole reaches from height -1.5 to 4.2 and the line runs close to 0, so the route must go
    // round. Below the hole it is about 16.3 long and above about 18.1; either is accepted,
    // because the bend depends on the triangles the search went through.
    const Vector2<> start(-8.0, 0.01);
    const Vector2<> goal(8.0, 0.02);
    std::string out = ModuleHarness::captureOutput([&] {
      bestFirst ? finder.findPathBestFirst(space.triangles, start, goal) : finder.findPath(space.triangles, start, goal);
    });
    EXPECT_EQ("", out);
    ASSERT_GE(finder.path.size(), 3u);
    // The apex and one corner are shared by both chains, which makes exactly one bend. The corner
    // is compared by address between the chains.
    ASSERT_EQ(2u, finder.funnel.commonCount);
    const Vector2<>* corner = finder.funnel.firstChain[1];
    EXPECT_EQ(corner, finder.funnel.secondChain[1]);
    EXPECT_TRUE((corner->x == 0.05 && corner->y == -1.5) || (corner->x == 0.1 && corner->y == 4.2));
  }
}

TEST(ShortestPathFinderTest, AStartInsideAHoleFindsNoPath)
{
  FreeSpace space({{-10.0, -9.8}, {10.1, -9.9}, {10.2, 9.7}, {-10.3, 9.6}},
                  {{{0.05, -1.5}, {1.0, 0.1}, {0.1, 4.2}, {-0.9, 0.3}}});
  ShortestPathFinder finder;
  // The start lies in the hole, which no triangle covers. The failure shows as an empty path and
  // empty portals.
  finder.findPathBestFirst(space.triangles, Vector2<>(0.1, 0.5), Vector2<>(8.0, 0.02));
  EXPECT_TRUE(finder.path.empty());
  EXPECT_TRUE(finder.portals.empty());
}
