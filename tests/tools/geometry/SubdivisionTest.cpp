/*
 * Tests planar subdivisions from single segments up to the triangulation of a field with holes.
 * The order is that of the kernel: polygons become half-edge structures, overlays combine two of
 * them into a third, makeMonotone adds diagonals, and triangulate cuts the pieces into triangles.
 * Results are checked by counts from Euler's formula and by signed areas, which must all be
 * positive and add up to the area of the polygon. Corners are shared by address, so the tests keep
 * them alive beside the subdivisions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/ModuleHarness.h"
#include "tools/geometry/GeometryTolerance.h"
#include "tools/geometry/Subdivision.h"

using testsupport::ModuleHarness;

namespace
{
const std::string degenerate = "DEGENERATE PARAMETER!\n";

int count(const std::string& text, const std::string& what)
{
  int n = 0;
  // The search resumes one character after the last hit, so overlapping hits would count
  // separately. The message used here cannot overlap itself.
  for(std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

/** Owned points and the pointer lists the kernel takes. */
struct Points
{
  // Each corner is allocated on its own, so later calls of add do not move corners that a
  // subdivision already points to.
  std::vector<std::unique_ptr<Vector2<>>> owned;
  std::vector<const Vector2<>*> add(std::initializer_list<Vector2<>> corners)
  {
    std::vector<const Vector2<>*> polygon;
    for(const Vector2<>& c : corners)
    {
      owned.push_back(std::make_unique<Vector2<>>(c));
      polygon.push_back(owned.back().get());
    }
    return polygon;
  }
};

// Adds the cross product of both ends of each half-edge and halves the sum, so a counter-clockwise
// cycle is positive. For (0,0), (4,1), (1,3) the terms are 0, 4 * 3 - 1 * 1 = 11 and 0, which
// gives 5.5. The far end is read from the twin, so twins must be linked.
double cycleArea(Edge* e)
{
  double twice = 0.0;
  forEachInCycle(e, [&](Edge* h) {
    const Vector2<>& p = *h->origin->point;
    const Vector2<>& q = *h->twin->origin->point;
    twice += p.x * q.y - q.x * p.y;
  });
  return twice / 2.0;
}

int cycleLength(Edge* e)
{
  int n = 0;
  forEachInCycle(e, [&](Edge*) { ++n; });
  return n;
}

/** Every triangle of every piece, as its signed area. */
std::vector<double> triangleAreas(Subdivision& s)
{
  std::vector<double> areas;
  for(const auto& piece : s.pieces)
  {
    // A triangle appears in liveEdges once for each of its half-edges. Remembering the whole cycle
    // at the first one makes it count once, and cycles of the outer face are skipped.
    std::vector<Edge*> seen;
    for(Edge* e : piece->liveEdges)
    {
      if(e->face == piece->outerFace || std::find(seen.begin(), seen.end(), e) != seen.end())
        continue;
      forEachInCycle(e, [&](Edge* h) { seen.push_back(h); });
      // An expectation inside the helper, so a piece that is not fully cut fails the calling test
      // even if the areas add up.
      EXPECT_EQ(3, cycleLength(e));
      areas.push_back(cycleArea(e));
    }
  }
  return areas;
}

std::vector<int> depths(const Subdivision& s)
{
  std::vector<int> result;
  for(const Face* f : s.liveFaces)
    result.push_back(f->depth);
  // Sorted so that tests can compare the depths without relying on the order of the faces.
  std::sort(result.begin(), result.end());
  return result;
}

// A slightly irregular field (no two corners at one height, no horizontal side).
std::initializer_list<Vector2<>> fieldCorners = {{-12.0, 10.1}, {-12.1, -10.2}, {12.0, -10.4}, {12.1, 10.3}};
} // namespace

TEST(SegmentTest, OrdersEndsByHeightAndHasTheUnitLeftNormal)
{
  const Vector2<> a(0.0, 0.0);
  const Vector2<> b(1.0, 2.0);
  // Both orders of the ends must give the same segment. The direction from lower to upper is (1,
  // 2) / sqrt(5), and a quarter turn to the left makes it (-2, 1) / sqrt(5).
  for(const Segment* s : {new Segment(&a, &b), new Segment(&b, &a)})
  {
    EXPECT_EQ(&a, s->lower);
    EXPECT_EQ(&b, s->upper);
    EXPECT_NEAR(-2.0 / std::sqrt(5.0), s->normal.x, 1e-15);
    EXPECT_NEAR(1.0 / std::sqrt(5.0), s->normal.y, 1e-15);
    // Reached in any case, because EXPECT, unlike ASSERT, does not leave the loop on failure.
    delete s;
  }
}

TEST(SegmentTest, EqualHeightsAreReportedOnceAndTakeTheSecondPointAsLower)
{
  const Vector2<> a(0.0, 1.0);
  const Vector2<> b(3.0, 1.0);
  std::unique_ptr<Segment> s;
  const std::string out = ModuleHarness::captureOutput([&] { s = std::make_unique<Segment>(&a, &b); });
  EXPECT_EQ(degenerate, out);
  // Neither end is lower here, so the order of the arguments decides.
  EXPECT_EQ(&b, s->lower);
  EXPECT_EQ(&a, s->upper);
}

TEST(SegmentTest, CompareOrdersLeftToRightAndSharedLowerEndsUseTheOtherUpperEnd)
{
  const Vector2<> o(0.0, 0.0);
  const Vector2<> left(-1.0, 2.0);
  const Vector2<> right(1.0, 3.0);
  const Vector2<> far(5.0, 1.0);
  const Vector2<> farTop(6.0, 4.0);
  Segment a(&o, &left);
  Segment b(&o, &right);
  Segment c(&far, &farTop);
  std::string out = ModuleHarness::captureOutput([&] {
    EXPECT_EQ(0, compareSegments(a, a));
    // Both segments start at o, so their lower ends cannot separate them and the upper ends
    // decide: -1 says that the first segment is the left one.
    EXPECT_EQ(-1, compareSegments(a, b));
    EXPECT_EQ(1, compareSegments(b, a));
    // At height 1, where c begins at x = 5, segment b is at x = 1/3 and therefore left of it.
    EXPECT_EQ(-1, compareSegments(b, c));
  });
  EXPECT_EQ("", out);
}

TEST(EdgeTest, UnionByRankMakesTheFirstOfTwoSingleFacesTheRoot)
{
  Face f;
  Face g;
  // With equal ranks the first argument becomes the root and its rank rises to 1, while the second
  // is found through it.
  uniteFaces(&f, &g);
  EXPECT_EQ(&f, findFace(&g));
  EXPECT_EQ(&f, findFace(&f));
  EXPECT_EQ(1, f.rank);
}

TEST(SubdivisionTest, ATriangleEitherWayRoundHasDepthsZeroAndOneAndACounterClockwiseInside)
{
  Points points;
  // The same triangle in both directions of rotation, counter-clockwise first.
  for(const auto& corners : {points.add({{0.0, 0.0}, {4.0, 1.0}, {1.0, 3.0}}), points.add({{0.0, 0.0}, {1.0, 3.0}, {4.0, 1.0}})})
  {
    const std::string out = ModuleHarness::captureOutput([&] {
      Subdivision s(corners);
      // Inside the lambda a failed assertion leaves only the lambda; it still prevents the reads
      // of liveFaces[1] below.
      ASSERT_EQ(2u, s.liveFaces.size());
      EXPECT_EQ(s.outerFace, s.liveFaces[0]);
      EXPECT_EQ(0, s.liveFaces[0]->depth);
      EXPECT_EQ(1, s.liveFaces[1]->depth);
      // The outer face is unbounded and so has no outer boundary. Code that walks the boundaries
      // of all faces has to expect this null.
      EXPECT_EQ(nullptr, s.outerFace->outerBoundary);
      ASSERT_NE(nullptr, s.liveFaces[1]->outerBoundary);
      // The positive area shows that the inner cycle runs counter-clockwise even when the corners
      // were given clockwise.
      EXPECT_NEAR(5.5, cycleArea(s.liveFaces[1]->outerBoundary), 1e-12);
    });
    EXPECT_EQ("", out);
  }
  EXPECT_EQ(0.0, points.owned[0]->x); // input points are untouched by the destructor
}

TEST(SubdivisionTest, TwoLowestCornersAtOneHeightAreReported)
{
  Points points;
  const auto corners = points.add({{0.0, 0.0}, {4.0, 0.0}, {1.0, 3.0}});
  const std::string out = ModuleHarness::captureOutput([&] { Subdivision s(corners); });
  // At least one report is demanded, not an exact number, since the equal heights may be noticed
  // in more than one comparison.
  EXPECT_GE(count(out, degenerate), 1);
}

TEST(SubdivisionTest, AConvexQuadrilateralHasOneStartOneEndAndTwoRegularEvents)
{
  Points points;
  Subdivision s(points.add({{0.0, 0.0}, {3.0, 1.0}, {2.5, 4.0}, {-1.0, 2.0}}));
  // The events are made of pairs of segments, so the segments have to exist before the queue is
  // filled.
  s.makeSegments();
  SweepEventQueue queue;
  s.queueVertexEvents(queue);
  int starts = 0;
  int ends = 0;
  int regular = 0;
  ASSERT_EQ(4u, queue.size());
  while(!queue.empty())
  {
    const SweepEvent e = queue.top();
    queue.pop();
    // An event holds the two segments that meet at a corner. Sharing the lower end means a start,
    // sharing the upper end means an end, and a regular corner has the first segment below the
    // second. Here (0, 0) starts, (2.5, 4) ends, and (3, 1) and (-1, 2) are regular. An event of
    // another form would be missing from the counts below.
    if(e.first->lower == e.second->lower)
      ++starts;
    else if(e.first->upper == e.second->upper)
      ++ends;
    else if(e.first->upper == e.second->lower)
      ++regular;
  }
  EXPECT_EQ(1, starts);
  EXPECT_EQ(1, ends);
  EXPECT_EQ(2, regular);
}

TEST(OverlayTest, FieldMinusAnInnerQuadrilateralKeepsBothBoundariesWithDepthsZeroOneTwo)
{
  Points points;
  Subdivision field(points.add(fieldCorners));
  Subdivision obstacle(points.add({{0.0, -1.0}, {1.1, 0.1}, {0.2, 1.3}, {-0.9, 0.2}}));
  Subdivision result;
  const std::string out = ModuleHarness::captureOutput([&] { result.overlay(field, obstacle, 2); });
  EXPECT_EQ("", out);
  // Depth 0 is the outside, 1 the field and 2 the hole, which keeps a face of its own because it
  // does not touch the border.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), depths(result));
  EXPECT_EQ(16u, result.liveEdges.size());
  EXPECT_EQ(8u, result.liveVertices.size());
}

TEST(OverlayTest, AnObstacleAcrossTheBorderCutsTheFieldWithOneVertexPerCrossing)
{
  Points points;
  Subdivision field(points.add({{0.0, 0.0}, {10.0, 0.5}, {9.5, 8.0}, {-0.5, 7.0}}));
  // Sticks out of the right side: two corners outside, two inside.
  Subdivision obstacle(points.add({{8.0, 3.0}, {12.0, 2.5}, {12.5, 5.0}, {8.5, 5.5}}));
  Subdivision result;
  result.overlay(field, obstacle, 2);
  // 4 field corners + 2 crossings + 2 obstacle corners inside the field.
  EXPECT_EQ(8u, result.liveVertices.size());
  // The eight vertices form a single outline with eight sides of two half-edges each. No face of
  // depth 2 remains, because the cut-out opens to the outside.
  EXPECT_EQ(16u, result.liveEdges.size());
  EXPECT_EQ((std::vector<int>{0, 1}), depths(result));
  for(const Face* f : result.liveFaces)
    if(f->depth == 1)
    {
      // The part cut away measures about 3.9, well between the limits of 1 and 10. The limits tell
      // a real cut from one that removes nothing or too much.
      const double fieldArea = cycleArea(field.liveFaces[1]->outerBoundary);
      EXPECT_LT(cycleArea(f->outerBoundary), fieldArea - 1.0);
      EXPECT_GT(cycleArea(f->outerBoundary), fieldArea - 10.0);
    }
}

TEST(OverlayTest, UnionAndIntersectionOfTwoOverlappingQuadrilaterals)
{
  Points points;
  Subdivision a(points.add({{0.0, 0.0}, {4.0, 0.3}, {4.2, 4.1}, {-0.1, 3.9}}));
  Subdivision b(points.add({{2.0, 2.05}, {6.0, 2.2}, {6.1, 6.3}, {1.9, 5.9}}));
  Subdivision both;
  // Mode 0 keeps the union and mode 1 below the intersection, both from the same two inputs.
  both.overlay(a, b, 0);
  Subdivision common;
  common.overlay(a, b, 1);
  // Outline: 3 + 3 corners and 2 crossings; common part: 1 + 1 corners and 2 crossings.
  EXPECT_EQ(8u, both.liveVertices.size());
  EXPECT_EQ(4u, common.liveVertices.size());
  EXPECT_EQ((std::vector<int>{0, 1}), depths(both));
  EXPECT_EQ((std::vector<int>{0, 1}), depths(common));
}

TEST(OverlayTest, AnObstacleOutsideLeavesTheFieldUnchanged)
{
  Points points;
  Subdivision field(points.add(fieldCorners));
  Subdivision obstacle(points.add({{20.0, 0.0}, {21.0, 0.5}, {20.5, 2.0}}));
  Subdivision result;
  // The obstacle begins at x = 20 and the field ends at 12.1. Its three corners and its face must
  // not appear in the result.
  result.overlay(field, obstacle, 2);
  EXPECT_EQ(4u, result.liveVertices.size());
  EXPECT_EQ(8u, result.liveEdges.size());
  EXPECT_EQ((std::vector<int>{0, 1}), depths(result));
}

TEST(TriangulationTest, AConvexQuadrilateralGetsOnePieceAndOneDiagonal)
{
  Points points;
  Subdivision s(points.add({{0.0, 0.0}, {3.0, 1.0}, {2.5, 4.0}, {-1.0, 2.0}}));
  s.makeMonotone();
  // The member lists the diagonals added by makeMonotone, none for a polygon that is monotone
  // already. Those that cut pieces into triangles go to the local list.
  EXPECT_TRUE(s.diagonals.empty());
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  s.triangulate(diagonals, triangles);
  EXPECT_EQ(1u, s.pieces.size());
  EXPECT_EQ(1u, diagonals.size());
  // One entry stands for two triangles: it is a half-edge of the diagonal, and its twin lies in
  // the other one.
  ASSERT_EQ(1u, triangles.size());
  EXPECT_EQ(s.pieces[0]->diagonalEdges[0], triangles[0]);
}

TEST(TriangulationTest, ATriangleIsOnePieceWhoseListedHalfEdgeIsInside)
{
  Points points;
  Subdivision s(points.add({{0.0, 0.0}, {1.0, 3.0}, {4.0, 1.0}}));
  s.makeMonotone();
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  s.triangulate(diagonals, triangles);
  EXPECT_TRUE(diagonals.empty());
  // Without a diagonal there is still one entry, so that a search has a triangle to begin with. It
  // has to be the inner half-edge, even though the corners were given clockwise.
  ASSERT_EQ(1u, triangles.size());
  EXPECT_EQ(1, triangles[0]->face->depth);
}

TEST(TriangulationTest, AMonotonePolygonWithAReflexRightChainIsFullyTriangulated)
{
  Points points;
  // Right chain bulges inwards (every right-chain corner reflex), left chain straight-ish.
  Subdivision s(points.add({{0.0, 0.0}, {1.0, 1.0}, {1.3, 2.0}, {1.4, 3.05}, {1.2, 4.1}, {0.9, 5.0}, {0.0, 6.0},
                            {-2.0, 3.0}}));
  s.makeMonotone();
  EXPECT_TRUE(s.diagonals.empty());
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  s.triangulate(diagonals, triangles);
  // Eight corners need 8 - 3 = 5 diagonals and give 8 - 2 = 6 triangles.
  EXPECT_EQ(5u, diagonals.size());
  const std::vector<double> areas = triangleAreas(s);
  EXPECT_EQ(6u, areas.size());
  double sum = 0.0;
  for(double a : areas)
  {
    // Both checks are needed: a reversed triangle would show here, while a gap or an overlap shows
    // in the sum below.
    EXPECT_GT(a, 0.0);
    sum += a;
  }
  EXPECT_NEAR(cycleArea(s.liveFaces[1]->outerBoundary), sum, 1e-9);
}

TEST(TriangulationTest, AFieldWithOneHoleGetsADiagonalAtItsLowestAndItsHighestCorner)
{
  Points points;
  Subdivision field(points.add(fieldCorners));
  const auto hole = points.add({{0.0, -1.0}, {1.1, 0.1}, {0.2, 1.3}, {-0.9, 0.2}});
  Subdivision obstacle(hole);
  Subdivision free;
  free.overlay(field, obstacle, 2);
  free.makeMonotone();
  ASSERT_EQ(2u, free.diagonals.size());
  // Compares addresses, which works because the diagonals refer to the very points that were
  // passed in.
  auto touches = [&](const PointPair& d, const Vector2<>* p) { return d.first == p || d.second == p; };
  EXPECT_TRUE(touches(free.diagonals[0], hole[0]));  // lowest corner (split)
  EXPECT_TRUE(touches(free.diagonals[1], hole[2]));  // highest corner (merge)
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  free.triangulate(diagonals, triangles);
  // The first diagonal only joins the hole to the outline; the second then cuts the ring into two
  // pieces.
  EXPECT_EQ(2u, free.pieces.size());
  // A hole adds two triangles to the usual n - 2: with 8 corners and 1 hole there are 8 + 2 - 2 =
  // 8.
  EXPECT_EQ(8u + 2u - 2u, triangleAreas(free).size());
}

TEST(TriangulationTest, AFieldWithHolesIsCutIntoVerticesPlusTwiceTheHolesMinusTwoTriangles)
{
  Points points;
  auto field = std::make_unique<Subdivision>(points.add(fieldCorners));
  std::vector<std::unique_ptr<Subdivision>> kept;
  // Follows the latest result and owns nothing: field and kept hold the subdivisions, and all
  // intermediate ones live until the end of the test.
  Subdivision* free = field.get();
  const std::vector<std::vector<const Vector2<>*>> holes = {
    points.add({{0.0, -1.0}, {1.1, 0.1}, {0.2, 1.3}, {-0.9, 0.2}}),
    points.add({{-6.0, 3.0}, {-4.9, 3.4}, {-5.3, 5.1}}),
    points.add({{5.0, -6.0}, {6.2, -5.5}, {6.1, -3.9}, {5.6, -3.0}, {4.7, -4.2}})};
  double holeArea = 0.0;
  std::size_t vertexCount = 4;
  for(const auto& hole : holes)
  {
    kept.push_back(std::make_unique<Subdivision>(hole));
    Subdivision* obstacle = kept.back().get();
    holeArea += cycleArea(obstacle->liveFaces[1]->outerBoundary);
    kept.push_back(std::make_unique<Subdivision>());
    kept.back()->overlay(*free, *obstacle, 2);
    free = kept.back().get();
    // Counting only corners is right as long as the holes cross neither the field's border nor
    // each other, because each crossing would add a vertex.
    vertexCount += hole.size();
  }
  std::string out = ModuleHarness::captureOutput([&] {
    free->makeMonotone();
    // A split corner and a merge corner each need a diagonal; one diagonal
    // may serve a merge corner of one hole and a split corner of the next.
    EXPECT_GE(free->diagonals.size(), 3u);
    EXPECT_LE(free->diagonals.size(), 6u);
    std::vector<PointPair> diagonals;
    std::vector<Edge*> triangles;
    free->triangulate(diagonals, triangles);
  });
  EXPECT_EQ("", out);
  const std::vector<double> areas = triangleAreas(*free);
  // 4 + 4 + 3 + 5 = 16 corners and 3 holes give 16 + 6 - 2 = 20 triangles.
  EXPECT_EQ(vertexCount + 2 * holes.size() - 2, areas.size());
  double sum = 0.0;
  for(double a : areas)
  {
    EXPECT_GT(a, 0.0);
    sum += a;
  }
  // The field is still intact after the overlays, so its area less that of the holes is the area
  // the triangles have to fill.
  EXPECT_NEAR(cycleArea(field->liveFaces[1]->outerBoundary) - holeArea, sum, 1e-9);
}
