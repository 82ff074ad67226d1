/*
 * Checks plane geometry mostly through relations between results: Voronoi vertices against circles
 * through sites, lower hull faces of lifted points against the same empty-circle rule, and path
 * searches run over hulls, a Voronoi dual and a triangulated polygon. Helpers create the point
 * sets and keep ownership of them, while the diagrams and hulls receive raw pointers, so the
 * owners have to live longer. Messages about ties are captured as printed text, which lets a test
 * demand silence as well as a report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/ModuleHarness.h"
#include "tools/geometry/GraphPathFinder.h"
#include "tools/geometry/Hull3d.h"
#include "tools/geometry/ShortestPathFinder.h"
#include "tools/geometry/Subdivision.h"
#include "tools/geometry/Voronoi.h"

using testsupport::ModuleHarness;

namespace
{
const std::string degenerate = "DEGENERATE PARAMETER!\n";

// Lends the sites without giving up ownership. The ThreeSites test finds these same addresses
// again as edge origins, so the owning vector must stay alive as long as the diagram is used.
std::vector<const Voronoi::Site*> pointers(const std::vector<std::unique_ptr<Voronoi::Site>>& sites)
{
  std::vector<const Voronoi::Site*> result;
  for(const auto& s : sites)
    result.push_back(s.get());
  return result;
}

/** Planar points in general position, spread over a 20 m x 14 m field. */
std::vector<Vector2<>> scatteredPoints(int n, unsigned seed)
{
  // A fixed seed repeats the points from run to run, but std::rand may differ between C libraries.
  // Tests on these points therefore check geometric properties and not coordinates.
  std::srand(seed);
  std::vector<Vector2<>> points;
  for(int i = 0; i < n; ++i)
    points.emplace_back(-10.0 + 20.0 * std::rand() / RAND_MAX, -7.0 + 14.0 * std::rand() / RAND_MAX);
  return points;
}

struct LiftedPoints
{
  // Each point has its own allocation, so the addresses in list stay valid when this vector grows
  // and moves its elements.
  std::vector<std::unique_ptr<Hull3d::Point>> owned;
  std::vector<const Hull3d::Point*> list;
  void add(double x, double y, double z, int label = 0)
  {
    owned.push_back(std::make_unique<Hull3d::Point>());
    *owned.back() = {x, y, z, label};
    list.push_back(owned.back().get());
  }
  // The height is the squared distance from the origin, so (3, 4) goes to z = 25. On this
  // paraboloid the downward faces of the convex hull project to the Delaunay triangles of the
  // planar points.
  void lift(const Vector2<>& p, int label = 0) { add(p.x, p.y, p.squareAbs(), label); }
};

// Collects the half-edges of live faces that look downward; the small negative limit also drops
// faces that are vertical up to rounding. The face is tested for null before it is read. The
// returned pointers belong to the hull and end with it.
std::vector<EdgeBase*> lowerHullEdges(Hull3d::Hull& hull)
{
  std::vector<EdgeBase*> edges;
  for(const auto& e : hull.edges)
    if(e->face && !e->face->removed && e->face->normal.z < -1e-14)
      edges.push_back(e.get());
  return edges;
}
} // namespace

TEST(VoronoiTest, OneAndTwoSitesMakeCellsAndOneBisectorWithoutVertices)
{
  std::vector<std::unique_ptr<Voronoi::Site>> sites;
  sites.push_back(std::make_unique<Voronoi::Site>(0.0, 0.0, 0));
  {
    Voronoi::Diagram diagram;
    diagram.build(pointers(sites));
    // A single site already has two edges in the diagram although nothing is bisected yet, so the
    // edge count alone does not tell one site from two. The null beach line does.
    EXPECT_EQ(1u, diagram.cells.size());
    EXPECT_EQ(2u, diagram.edges.size());
    EXPECT_TRUE(diagram.vertices.empty());
    EXPECT_EQ(nullptr, diagram.beachLine);
  }
  sites.push_back(std::make_unique<Voronoi::Site>(1.0, 2.0, 0));
  Voronoi::Diagram diagram;
  diagram.build(pointers(sites));
  EXPECT_EQ(2u, diagram.cells.size());
  EXPECT_EQ(2u, diagram.edges.size());
  EXPECT_TRUE(diagram.vertices.empty());
  ASSERT_NE(nullptr, diagram.beachLine);
  // Counts the root and its direct children, no deeper. Two sites must give the root and exactly
  // one child, on either side.
  int nodes = 1 + (diagram.beachLine->leftChild != nullptr) + (diagram.beachLine->rightChild != nullptr);
  EXPECT_EQ(2, nodes);
  diagram.releaseBeachLine();
}

TEST(VoronoiTest, ThreeSitesMeetAtTheirCircumcentre)
{
  std::vector<std::unique_ptr<Voronoi::Site>> sites;
  sites.push_back(std::make_unique<Voronoi::Site>(0.0, 0.0, 0));
  sites.push_back(std::make_unique<Voronoi::Site>(4.0, 1.0, 0));
  sites.push_back(std::make_unique<Voronoi::Site>(1.0, 3.0, 0));
  Voronoi::Diagram diagram;
  const std::string out = ModuleHarness::captureOutput([&] { diagram.build(pointers(sites)); });
  EXPECT_EQ("", out);
  ASSERT_EQ(1u, diagram.vertices.size());
  // Three bisectors meet at the one vertex, and each is stored as two half-edges.
  EXPECT_EQ(6u, diagram.edges.size());
  const Voronoi::CirclePoint& c = *diagram.vertices[0]->point;
  for(const auto& s : sites)
    EXPECT_NEAR(c.radius, (Vector2<>(c.x, c.y) - *s).abs(), 1e-9);
  // Equal distance to (0, 0) and (4, 1) gives the first equation, to (0, 0) and (1, 3) the second.
  // The determinant is 8 * 6 - 2 * 2 = 44, so x = (17 * 6 - 2 * 10) / 44 = 82 / 44 and y = (8 * 10
  // - 2 * 17) / 44 = 46 / 44.
  EXPECT_NEAR(41.0 / 22.0, c.x, 1e-12); // from 8x + 2y = 17 and 2x + 6y = 10
  EXPECT_NEAR(23.0 / 22.0, c.y, 1e-12);
  for(const auto& e : diagram.edges)
  {
    // The origin is a site, compared by address, and not a Voronoi vertex. The edges thus describe
    // the dual triangles, which is what lets the path finder test below search them directly.
    const Vector2<>* o = e->getOrigin();
    EXPECT_TRUE(o == sites[0].get() || o == sites[1].get() || o == sites[2].get());
  }
}

TEST(VoronoiTest, TwoSitesAtOneHeightAreReported)
{
  std::vector<std::unique_ptr<Voronoi::Site>> sites;
  sites.push_back(std::make_unique<Voronoi::Site>(0.0, 1.0, 0));
  sites.push_back(std::make_unique<Voronoi::Site>(2.0, 1.0, 0));
  Voronoi::Diagram diagram;
  const std::string out = ModuleHarness::captureOutput([&] { diagram.build(pointers(sites)); });
  // Searches for the message instead of comparing the whole output, so the number of reports is
  // left open.
  EXPECT_NE(std::string::npos, out.find(degenerate));
}

TEST(VoronoiTest, EveryVertexIsTheCentreOfAnEmptyCircleThroughThreeSites)
{
  std::vector<std::unique_ptr<Voronoi::Site>> sites;
  for(const Vector2<>& p : scatteredPoints(60, 7))
    sites.push_back(std::make_unique<Voronoi::Site>(p.x, p.y, 0));
  Voronoi::Diagram diagram;
  const std::string out = ModuleHarness::captureOutput([&] { diagram.build(pointers(sites)); });
  EXPECT_EQ("", out);
  // A Delaunay triangulation of n points has 2n - 2 - h triangles (h on the hull): at least n.
  EXPECT_GE(diagram.vertices.size(), sites.size());
  // The bound above holds when at most n - 2 = 58 of the 60 sites lie on the hull. Here each
  // vertex is compared with all the sites, so a circle that wrongly contains a distant site is
  // found too.
  for(const auto& v : diagram.vertices)
  {
    const Vector2<> centre(v->point->x, v->point->y);
    int onCircle = 0;
    for(const auto& s : sites)
    {
      const double d = (*s - centre).abs();
      // No site may be closer than the radius. The three sites on the circle also pass through
      // this check, hence the tolerance on the inner side.
      EXPECT_GT(d, v->point->radius - 1e-7);
      onCircle += d < v->point->radius + 1e-7;
    }
    EXPECT_EQ(3, onCircle);
  }
  diagram.releaseBeachLine();
}

TEST(Hull3dTest, ATetrahedronHasFiveFacesOneRemovedAndTwelveHalfEdges)
{
  LiftedPoints points;
  points.add(0.0, 0.0, 0.0);
  points.add(1.0, 0.0, 0.1);
  points.add(0.2, 1.0, 0.2);
  points.add(0.3, 0.3, 1.0);
  Hull3d::Hull hull;
  const std::string out = ModuleHarness::captureOutput([&] { hull.build(points.list); });
  EXPECT_EQ("", out);
  // The hull starts from a triangle with two faces, one for each side. The fourth point sees one
  // of them, which is marked removed but kept in the list, and adds three: 2 + 3 = 5. The
  // half-edges are 6 for the triangle and 6 for the three new edges.
  EXPECT_EQ(5u, hull.faces.size());
  int removed = 0;
  for(const auto& f : hull.faces)
    removed += f->removed;
  EXPECT_EQ(1, removed);
  EXPECT_EQ(12u, hull.edges.size());
  for(const auto& e : hull.edges)
  {
    EXPECT_EQ(e.get(), e->twin->twin);
    // Three steps along next lead back to the start, so each face is a triangle.
    EXPECT_EQ(e.get(), e->next->next->next);
  }
}

TEST(Hull3dTest, FourPointsInOnePlaneReportTwiceAndTheFourthStaysInside)
{
  LiftedPoints points;
  points.add(0.0, 0.0, 0.0);
  points.add(1.0, 0.0, 0.0);
  points.add(0.0, 1.0, 0.0);
  points.add(1.0, 1.0, 0.0);
  Hull3d::Hull hull;
  const std::string out = ModuleHarness::captureOutput([&] { hull.build(points.list); });
  // The whole output is compared here: exactly two messages, while the two faces of the starting
  // triangle remain the only ones.
  EXPECT_EQ(degenerate + degenerate, out);
  EXPECT_EQ(2u, hull.faces.size());
  // A null edge marks a vertex that was never joined to the hull.
  EXPECT_EQ(nullptr, hull.vertices[3]->edge);
}

TEST(Hull3dTest, LiftedPointsGiveTheDelaunayTriangles)
{
  const std::vector<Vector2<>> planar = scatteredPoints(50, 11);
  LiftedPoints points;
  for(const Vector2<>& p : planar)
    points.lift(p);
  Hull3d::Hull hull;
  const std::string out = ModuleHarness::captureOutput([&] { hull.build(points.list); });
  EXPECT_EQ("", out);
  int triangles = 0;
  for(const auto& f : hull.faces)
  {
    // Upward faces belong to the upper hull, whose projection is not the Delaunay triangulation,
    // so the empty-circle check would fail on them.
    if(f->removed || f->normal.z >= 0.0)
      continue;
    ++triangles;
    const Vector2<> a(f->a->point->x, f->a->point->y);
    const Vector2<> b(f->b->point->x, f->b->point->y);
    const Vector2<> c(f->c->point->x, f->c->point->y);
    const Voronoi::CirclePoint circle = Voronoi::Diagram::circumcircle(a, b, c);
    for(const Vector2<>& p : planar)
      EXPECT_GT((p - Vector2<>(circle.x, circle.y)).abs(), circle.radius - 1e-7);
  }
  // With h points on the planar hull there are 2 * 50 - 2 - h triangles, which is at least 50 as
  // long as h is at most 48.
  EXPECT_GE(triangles, 50);
}

TEST(GraphPathFinderTest, EitherWayInsideAcceptsAClockwiseTriangle)
{
  // A clockwise triangle as a polygon subdivision's outside cycle.
  std::vector<Vector2<>> corners = {{0.0, 0.0}, {4.0, 1.0}, {1.0, 3.0}};
  std::vector<const Vector2<>*> polygon = {&corners[0], &corners[1], &corners[2]};
  Subdivision triangle(polygon);
  // The index relies on the order in which the constructor stores the half-edges; the assertion
  // below stops the test if this one does not border the outer face.
  Edge* outside = triangle.liveEdges[1];
  ASSERT_EQ(triangle.outerFace, outside->face);
  const Vector2<> p(1.5, 1.2);
  const std::string out = ModuleHarness::captureOutput([&] {
    EXPECT_TRUE(GraphPathFinder::insideTriangleEitherWay(outside, p));
    EXPECT_FALSE(ShortestPathFinder::insideTriangle(outside, p));
  });
  EXPECT_EQ("", out);
}

TEST(GraphPathFinderTest, APathAroundAnObstacleNeverPassesBetweenTwoOfItsPoints)
{
  LiftedPoints points;
  for(const Vector2<>& corner : {Vector2<>(-12.0, 10.1), Vector2<>(-12.1, -10.2), Vector2<>(12.0, -10.4),
                                 Vector2<>(12.1, 10.3)})
    points.lift(corner);
  // An octagon of radius 1 around (0.01, 0.02), label 1.
  const Vector2<> centre(0.01, 0.02);
  // The step is an eighth of a turn. The extra 0.01 turns the octagon a little, so that no two of
  // its corners share a height.
  for(int k = 0; k < 8; ++k)
    points.lift(centre + Vector2<>(std::cos(0.785398 * k + 0.01), std::sin(0.785398 * k + 0.01)), 1);
  std::srand(3);
  for(bool startInside : {false, true})
  {
    Hull3d::Hull hull;
    // Each round passes its own copy, so the order in points.list stays the same whatever build
    // does with its argument.
    std::vector<const Hull3d::Point*> list = points.list;
    hull.build(list);
    const std::vector<EdgeBase*> edges = lowerHullEdges(hull);
    GraphPathFinder finder;
    const Vector2<> start = startInside ? centre : Vector2<>(-6.0, 0.3);
    const Vector2<> goal(6.0, -0.2);
    const std::string out = ModuleHarness::captureOutput([&] { finder.findPathBestFirst(edges, start, goal); });
    EXPECT_EQ("", out);
    if(startInside)
    {
      EXPECT_TRUE(finder.path.empty()); // every way out crosses between two points of the obstacle
      continue;
    }
    ASSERT_GE(finder.path.size(), 3u);
    // The first and last entries are goal and start, so only the points between them are tested.
    // An octagon side has its midpoint at cos(22.5 degrees) = 0.924 from the centre and passes; a
    // diagonal that skips one corner has it at 0.707 and fails. Crossing a plain side is caught by
    // the portal loop below.
    for(std::size_t i = 1; i + 1 < finder.path.size(); ++i)
      EXPECT_GT((finder.path[i] - centre).abs(), 0.9); // side midpoints never inside the octagon
    for(const Portal& p : finder.portals)
    {
      // Obstacle corners are recognised by their distance of 1 from the centre. A portal may touch
      // the obstacle with one end, but not with both.
      const bool firstOnObstacle = (*p.first - centre).abs() < 1.01 && (*p.first - centre).abs() > 0.99;
      const bool secondOnObstacle = (*p.second - centre).abs() < 1.01 && (*p.second - centre).abs() > 0.99;
      EXPECT_FALSE(firstOnObstacle && secondOnObstacle);
    }
  }
}

TEST(GraphPathFinderTest, TheVoronoiDualAndATriangulatedSubdivisionAreSearchedLikeTriangles)
{
  std::vector<std::unique_ptr<Voronoi::Site>> sites;
  for(const Vector2<>& p : scatteredPoints(40, 5))
    sites.push_back(std::make_unique<Voronoi::Site>(p.x, p.y, 0));
  Voronoi::Diagram diagram;
  diagram.build(pointers(sites));
  std::vector<EdgeBase*> edges;
  for(const auto& e : diagram.edges)
    edges.push_back(e.get());
  GraphPathFinder finder;
  // The funnel may pivot on a corner that both chains hold (a reported tie); the path is what counts here.
  ModuleHarness::captureOutput([&] { finder.findPathBestFirst(edges, Vector2<>(-3.1, -1.2), Vector2<>(2.7, 1.9)); });
  ASSERT_GE(finder.path.size(), 2u);
  // The path is stored from the goal back to the start.
  EXPECT_EQ(Vector2<>(2.7, 1.9), finder.path.front());
  EXPECT_EQ(Vector2<>(-3.1, -1.2), finder.path.back());
  diagram.releaseBeachLine();

  std::vector<Vector2<>> corners = {{0.0, 0.0}, {4.0, 0.5}, {4.5, 4.0}, {-0.5, 3.5}};
  Subdivision quadrilateral({&corners[0], &corners[1], &corners[2], &corners[3]});
  quadrilateral.makeMonotone();
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  // The list holds one half-edge of the diagonal, and the second triangle is reached across it.
  // The search then gives goal, diagonal midpoint and start, and three portals: one at each end
  // and the diagonal.
  quadrilateral.triangulate(diagonals, triangles);
  GraphPathFinder breadthFirst;
  breadthFirst.findPath(std::vector<EdgeBase*>(triangles.begin(), triangles.end()), Vector2<>(3.6, 1.0),
                        Vector2<>(0.2, 2.9));
  EXPECT_TRUE(breadthFirst.finished);
  EXPECT_EQ(3u, breadthFirst.path.size());
  EXPECT_EQ(3u, breadthFirst.portals.size());
}
