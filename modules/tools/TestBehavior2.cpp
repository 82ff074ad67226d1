/*
 * Runs the whole chain of a geometric path planner as a test while the robot merely walks
 * backwards. plan() builds everything anew each cycle: obstacle polygons from the teammates, a
 * field subdivision, one overlay per obstacle, then triangulation and path search. Points are
 * owned by the point lists and subdivisions by intermediate, while the steps between them pass
 * plain pointers, so drawing has to happen before the teardown at the end. Only path and
 * triangleCount outlive a run.
 */
#include "modules/tools/TestBehavior2.h"

#include <cmath>

#include "framework/DebugContext.h"
#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "tools/geometry/PathSearchTools.h"

namespace
{
// Counter-clockwise, with no two equal x or y values even before the jitter.
const Vector2<> fieldCorners[] = {{-12.0, 10.1}, {-12.1, -10.2}, {12.0, -10.4}, {12.1, 10.3}};
// Nine corners at 40 degree steps close the full circle; plan() relies on this pairing.
constexpr int obstacleCorners = 9;
constexpr double obstacleRadius = 20.0; // m
const Vector2<> goal(9.0, 3.0);
constexpr double backwardSpeed = -8.0; // mm/s
constexpr int subtract = 2;            // overlay operation: first minus second

// Borrowed pointers: the list keeps ownership. Each point has its own heap allocation, so its
// address holds even when the list grows.
std::vector<const Vector2<>*> pointers(const TestBehavior2::PointList& points)
{
  std::vector<const Vector2<>*> result;
  for(const auto& p : points)
    result.push_back(p.get());
  return result;
}
} // namespace

TestBehavior2::~TestBehavior2()
{
  // Later subdivisions refer to the segments of earlier ones.
  while(!intermediate.empty())
    intermediate.pop_back();
}

// Appends to fieldPoints, so it must run once, before the first plan(). The field corners
// therefore keep the same jitter in every run, while obstacle corners are jittered anew.
void TestBehavior2::init()
{
  for(const Vector2<>& corner : fieldCorners)
    fieldPoints.push_back(geometry::jitteredCopy(corner));
}

void TestBehavior2::update(SkillRequest& skillRequest)
{
  skillRequest.motionRequest.motion = MotionId::WALK;
  skillRequest.motionRequest.walkRequest = Pose2D(0.0, backwardSpeed, 0.0);
  if(getPlayerInfo()->unum == 1)
    plan();
}

void TestBehavior2::plan()
{
  for(const OtherRobotsData::Robot& robot : getOtherRobots()->teammates)
  {
    // The size is taken before the new entry is inserted, so the keys run 0, 1, 2 and so on.
    PointList& polygon = obstacles[static_cast<int>(obstacles.size())];
    for(int k = 0; k < obstacleCorners; ++k)
    {
      // Without jitter, corners k = 1 and k = 8 would share the same x offset, 20 * cos(40
      // degrees) = 15.32.
      const double a = fromDegrees(40.0 * k);
      polygon.push_back(geometry::jitteredCopy(
        robot.pose.translation + Vector2<>(obstacleRadius * std::cos(a), obstacleRadius * std::sin(a))));
    }
  }
  // A fresh field subdivision every run: the sweeps leave new segments and
  // diagonals in the subdivisions they work on.
  intermediate.push_back(std::make_unique<Subdivision>(pointers(fieldPoints)));
  Subdivision* free = intermediate.back().get();
  // Each pass subtracts one obstacle from the result of the pass before. All stages stay in
  // intermediate, so two teammates leave 1 + 2 * 2 = 5 subdivisions there. free stays valid when
  // the vector grows, since only the unique_ptrs move.
  for(const auto& entry : obstacles)
  {
    intermediate.push_back(std::make_unique<Subdivision>(pointers(entry.second)));
    Subdivision* polygon = intermediate.back().get();
    intermediate.push_back(std::make_unique<Subdivision>());
    intermediate.back()->overlay(*free, *polygon, subtract);
    free = intermediate.back().get();
  }
  // Must come before triangulate(), whose sweep works on monotone pieces.
  free->makeMonotone();
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  free->triangulate(diagonals, triangles);
  triangleCount = triangles.size();
  ShortestPathFinder finder;
  finder.findPath(triangles, getRobotPose()->pose.translation, goal);
  path = finder.path;
  draw(*free, diagonals);

  obstacles.clear();
  // Newest first, as in the destructor; clear() would not guarantee that order.
  while(!intermediate.empty())
    intermediate.pop_back();
}

void TestBehavior2::drawLine(const char* name, int red, int green, int blue, float width, const Vector2<>& from,
                             const Vector2<>& to) const
{
  if(debugContext)
    debugContext->drawing.line(name, red, green, blue, 1, static_cast<float>(from.x), static_cast<float>(from.y), 0.f,
                               static_cast<float>(to.x), static_cast<float>(to.y), 0.f, width);
}

void TestBehavior2::draw(const Subdivision& free, const std::vector<PointPair>& diagonals) const
{
  for(std::size_t i = 1; i < path.size(); ++i)
    drawLine("TestBehavior2.cg.path", 255, 0, 0, 2.f, path[i - 1], path[i]);
  // A half-edge lacking a twin or an origin at either end has no two end points to draw.
  for(const Edge* e : free.liveEdges)
    if(e->origin && e->twin && e->twin->origin)
      drawLine("TestBehavior2.cg.edge", 0, 255, 0, 1.f, *e->origin->point, *e->twin->origin->point);
  for(const PointPair& d : free.diagonals)
    drawLine("TestBehavior2.cg.diag1", 255, 255, 0, 1.f, *d.first, *d.second);
  for(const PointPair& d : diagonals)
    drawLine("TestBehavior2.cg.diag2", 0, 255, 255, 1.f, *d.first, *d.second);
}

void TestBehavior2::update(BeamRequest& beamRequest)
{
  beamRequest.active = false;
}

MAKE_MODULE(TestBehavior2)
