/*
 * Computes a walk target behind the ball for player 1 and searches a route to it through the field
 * with the teammates' outlines cut out. execute() stores the request, collects obstacles and
 * starts planInPolygons(), which fills obstaclePolygons, has triangulatedFreeSpace() overlay them
 * on the field, and hands the triangles to a path finder. Subdivisions are built on plain pointers
 * to points owned by fieldCorners and obstaclePolygons, so init() must run first and
 * clearCycleState() comes only after drawing. The other planners run a graph search on obstacle
 * waypoints, a Delaunay graph or the dual of a Voronoi diagram, and draw what they find.
 */
#include "modules/skills/PathPlanning2.h"

#include <cmath>

#include "math/Common.h"
#include "modules/skills/PlannerObstacles.h"
#include "modules/skills/RRT/Line_Obstacle.h"
#include "modules/skills/RRT/Round_Obstacle.h"
#include "tools/geometry/GeometryTolerance.h"
#include "tools/geometry/GraphPathFinder.h"
#include "tools/geometry/Hull3d.h"
#include "tools/geometry/Voronoi.h"
#include "tools/geometry/ShortestPathFinder.h"

namespace
{
// An irregular field quadrilateral (m, counter-clockwise): no two corners at
// one height and no horizontal side, which the sweeps treat as degenerate.
const Vector2<> fieldCornerPositions[] = {{-12.0, 10.1}, {-12.1, -10.2}, {12.0, -10.4}, {12.1, 10.3}};
// With nine corners starting at angle 0, no two share a height: the sines run 0, 0.64, 0.98, 0.87,
// 0.34, -0.34, -0.87, -0.98, -0.64. An even count would put corners level with each other, for
// example those at 0 and 180 degrees.
constexpr int robotPolygonCorners = 9;
constexpr double robotPolygonRadius = 0.5; // m
constexpr double targetBehindBall = 2.0;   // m towards the own goal
constexpr double lineWidth = 0.2;          // m, half thickness of goal nets and penalty-area outlines
constexpr double lyingRadius = 0.6;        // m, a robot on the ground
constexpr double standingRadius = 0.35;    // m
constexpr double lyingUprightZ = 0.15;     // below: the robot lies on the ground
constexpr double nearBallRadius = 0.5;     // m, one teammate nearer to the ball
constexpr double crowdedBallRadius = 1.5;  // m, two or more teammates nearer to the ball
constexpr double setPlayBallRadius = 1.7;  // m, the opponents' set plays
// Compared with >=, so three teammates already close the area. PathPlanning.cpp has the same limit
// written as 2 and compared with >.
constexpr int crowdedPenaltyArea = 3;      // teammates in the own penalty area that close it
constexpr double polygonWaypointSpacing = 0.1; // m, obstacle outlines cut out of the field
constexpr double graphWaypointSpacing = 0.3;   // m, obstacle points of the Delaunay and Voronoi graphs

// The result does not own the points; it is valid while the unique_ptrs in the list live. Growing
// the list moves only the unique_ptrs, not the points.
std::vector<const Vector2<>*> pointers(const PathPlanning2::PointList& points)
{
  std::vector<const Vector2<>*> result;
  result.reserve(points.size());
  for(const auto& p : points)
    result.push_back(p.get());
  return result;
}

std::unique_ptr<Vector2<>> jittered(double x, double y)
{
  // Drawn into named variables because the order in which function arguments are evaluated is
  // unspecified; this way x gets the first value and y the second with every compiler.
  const double jx = geometry::jitter();
  const double jy = geometry::jitter();
  return std::make_unique<Vector2<>>(x + jx, y + jy);
}
} // namespace

PathPlanning2::PathPlanning2() = default;

PathPlanning2::~PathPlanning2()
{
  // The subdivisions of a cycle go first, while the field corners they were built on still exist.
  clearCycleState();
  fieldSubdivision.reset();
}

void PathPlanning2::init()
{
  // These points are kept for the life of the module: triangulatedFreeSpace() builds each cycle's
  // field subdivision from the same jittered corners.
  for(const Vector2<>& corner : fieldCornerPositions)
    fieldCorners.push_back(jittered(corner.x, corner.y));
  fieldSubdivision = std::make_unique<Subdivision>(pointers(fieldCorners));
}

void PathPlanning2::execute()
{
  // Returning here leaves plannedRequest as it was, so a player for whom it was never set gets an
  // inactive SafeWalkDirection from update().
  if(getPlayerInfo()->unum != 1)
    return;
  const Vector2<>& ball = getBallPos()->absPos;
  MoveToRequest request;
  // The own goal is on the negative x side, so a ball at (3, 1) gives the target (1, 1) with
  // rotation 0, facing the opponents' goal.
  request.target = Pose2D(0.0, ball.x - targetBehindBall, ball.y);
  // Not above zero, which by the test in PathPlanning::buildObstacles means no disc around the
  // ball for this request.
  request.ballObstacleRadius = -1.f;
  // Has to be stored before buildObstacles(), which reads the target from it to decide on the own
  // penalty area during a goal kick.
  plannedRequest = request;

  ObstacleList obstacles;
  buildObstacles(obstacles);
  plannedDirection = planInPolygons(getRobotPose()->pose.translation, request.target.translation, obstacles);
}

void PathPlanning2::update(SafeWalkDirection& safeWalkDirection)
{
  safeWalkDirection.active = plannedRequest.has_value();
  // Without a request only the active flag is written; the other fields are not touched, so
  // readers must check the flag first.
  if(!plannedRequest)
    return;
  safeWalkDirection.moveToRequest = *plannedRequest;
  safeWalkDirection.direction = plannedDirection;
}

void PathPlanning2::addRobotPolygon(PointList& points, const Vector2<>& position)
{
  for(int k = 0; k < robotPolygonCorners; ++k)
  {
    // Corners lie 40 degrees apart, counter-clockwise from (x + 0.5, y). The sides come as close
    // as 0.5 * cos(20 degrees), about 0.47 m, to the robot's centre.
    const double a = pi2 * k / robotPolygonCorners;
    points.push_back(jittered(position.x + robotPolygonRadius * std::cos(a), position.y + robotPolygonRadius * std::sin(a)));
  }
}

std::unique_ptr<RRT::Obstacle> PathPlanning2::robotObstacle(const OtherRobotsData::Robot& robot) const
{
  const Vector2<>& p = robot.pose.translation;
  auto obstacle = std::make_unique<RRT::Round_Obstacle>(p.x, p.y, robot.upright.z < lyingUprightZ ? lyingRadius
                                                                                                   : standingRadius);
  // A start inside a disc would make every path begin in a collision, so the disc is shrunk first
  // and then drawn with its final radius.
  obstacle->shrinkToExclude(getRobotPose()->pose.translation);
  obstacle->draw(debugContext);
  return obstacle;
}

// Appends to the list, which owns the obstacles. Their order matters to forEachObstacleWaypoint(),
// which numbers them by position.
void PathPlanning2::buildObstacles(ObstacleList& obstacles) const
{
  const OtherRobots& others = *getOtherRobots();
  const int ownNumber = getPlayerInfo()->unum;
  // This robot's own entry is skipped by number; its disc would otherwise be shrunk around the
  // very place the robot stands on.
  for(const OtherRobotsData::Robot& r : others.teammates)
    if(r.unum != ownNumber)
      obstacles.push_back(robotObstacle(r));
  for(const OtherRobotsData::Robot& r : others.opponents)
    obstacles.push_back(robotObstacle(r));

  const FieldDimensions& field = *getFieldDimensions();
  auto line = [&](double x1, double y1, double x2, double y2) {
    obstacles.push_back(std::make_unique<RRT::Line_Obstacle>(x1, y1, x2, y2, lineWidth));
  };
  auto round = [&](const Vector2<>& at, double radius) {
    obstacles.push_back(std::make_unique<RRT::Round_Obstacle>(at.x, at.y, radius));
  };
  PlannerObstacles::goalNets(field, line);

  const int playMode = getGamestate()->playmodeInt;
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<>& self = getRobotPose()->pose.translation;
  // Keeps this robot out of a crowd at the ball: no disc when no teammate is nearer, 0.5 m for
  // one, 1.5 m for two or more.
  if(playMode == playOn)
  {
    const int nearer = PlannerObstacles::teammatesNearerToBall(ball, self, others.teammates);
    if(nearer == 1)
      round(ball, nearBallRadius);
    else if(nearer >= 2)
      round(ball, crowdedBallRadius);
  }

  const double h = field.halfFieldLength;
  const double depth = field.penaltyAreaDepth;
  const int inOwnPenaltyArea = PlannerObstacles::teammatesInOwnPenaltyArea(field, others.teammates);
  // Only x is compared with the front line of the area. With a half length of 15 and a depth of 2,
  // a target at x = -12 is outside and one at x = -14 is not. No request counts as not outside.
  const bool targetOutsideOwnArea = plannedRequest && plannedRequest->target.translation.x > depth - h;
  // During the own goal kick a target inside the area leaves the outline open, since closing it
  // would wall the target off. A crowded area is closed wherever the target is.
  if(inOwnPenaltyArea >= crowdedPenaltyArea || (playMode == ownGoalKick && targetOutsideOwnArea))
    PlannerObstacles::penaltyArea(field, -h, depth - h, line);
  if(playMode == oppGoalKick)
    PlannerObstacles::penaltyArea(field, h, h - depth, line);
  if(playMode == oppFreeKick || playMode == oppKickOff || playMode == oppKickIn || playMode == oppCornerKick)
    round(ball, setPlayBallRadius);
}

// Cuts the obstacle polygons out of the field one after another and splits the remainder into
// triangles. The returned subdivision belongs to cycleSubdivisions, so it and the edges in
// triangles are valid only until clearCycleState().
Subdivision& PathPlanning2::triangulatedFreeSpace(std::vector<PointPair>& diagonals, std::vector<Edge*>& triangles)
{
  // A fresh field subdivision every cycle: sweeping the kept one would leave
  // new segments (and, without obstacles, new pieces) in it every cycle.
  cycleSubdivisions.push_back(std::make_unique<Subdivision>(pointers(fieldCorners)));
  // Plain pointers to the subdivisions survive the push_backs below, because a growing vector
  // moves the unique_ptrs and not the objects they own.
  Subdivision* free = cycleSubdivisions.back().get();
  for(const auto& entry : obstaclePolygons)
  {
    // Each polygon adds two subdivisions, its own and the overlay result, so three polygons end
    // with 1 + 2 * 3 = 7. The intermediate ones must stay, since later results refer to their
    // segments.
    cycleSubdivisions.push_back(std::make_unique<Subdivision>(pointers(entry.second)));
    Subdivision* polygon = cycleSubdivisions.back().get();
    cycleSubdivisions.push_back(std::make_unique<Subdivision>());
    cycleSubdivisions.back()->overlay(*free, *polygon, 2);
    // The next polygon is cut out of this result, so the cuts accumulate.
    free = cycleSubdivisions.back().get();
  }
  // Must come before triangulate(), which works on monotone pieces.
  free->makeMonotone();
  free->triangulate(diagonals, triangles);
  return *free;
}

Vector2<> PathPlanning2::planInPolygons(const Vector2<>& start, const Vector2<>& goal, const ObstacleList&)
{
  for(const OtherRobotsData::Robot& r : getOtherRobots()->teammates)
  {
    // Taken before operator[] inserts the new entry, so the polygons get the keys 0, 1, 2 and so
    // on.
    const int key = static_cast<int>(obstaclePolygons.size());
    addRobotPolygon(obstaclePolygons[key], r.pose.translation);
  }
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  const Subdivision& free = triangulatedFreeSpace(diagonals, triangles);
  auto finder = std::make_unique<ShortestPathFinder>();
  finder->findPathBestFirst(triangles, start, goal);
  // Drawing has to finish before clearCycleState(): the edges, the diagonals and the subdivision
  // all lead to data that the call destroys.
  drawSearchResult(*finder, "PathPlanning2.smt");
  drawSubdivision(free, diagonals, "PathPlanning2.smt");
  clearCycleState();
  return Vector2<>();
}

// Starts from no request and lets each later qualifying candidate replace the earlier one, so
// dribbling beats kicking, kicking beats getting the ball, and all beat the plain move-to skill.
// If none qualifies, plannedRequest stays empty.
void PathPlanning2::selectActiveRequest()
{
  plannedRequest.reset();
  const SkillRequest& request = *getSkillRequest();
  if(request.skill == SkillRequest::moveToPos && request.moveToRequest.active)
    plannedRequest = request.moveToRequest;
  // Both flags are needed: the skill's output must be active and so must the move-to request
  // inside it.
  auto consider = [this](bool active, const MoveToRequest& candidate) {
    if(active && candidate.active)
      plannedRequest = candidate;
  };
  consider(getSkillGetBallOutput()->active, getSkillGetBallOutput()->moveToRequest);
  consider(getSkillKickOutput()->active, getSkillKickOutput()->moveToRequest);
  consider(getSkillDribbleOutput()->active, getSkillDribbleOutput()->moveToRequest);
}

void PathPlanning2::clearCycleState()
{
  // Popped one by one because vector::clear() does not promise an order of destruction. The
  // polygons follow last, as the subdivisions were built on pointers to their points.
  while(!cycleSubdivisions.empty())
    cycleSubdivisions.pop_back(); // the last first: later ones refer to the segments of earlier ones
  obstaclePolygons.clear();
}

void PathPlanning2::drawSegment(const char* name, const Vector2<>& from, const Vector2<>& to) const
{
  if(debugContext)
    debugContext->drawing.line(name, 255, 0, 0, 255, static_cast<float>(from.x), static_cast<float>(from.y), 0.f,
                               static_cast<float>(to.x), static_cast<float>(to.y), 0.f, 1.f);
}

void PathPlanning2::drawSubdivision(const Subdivision& subdivision, const std::vector<PointPair>& diagonals,
                                   const std::string& prefix) const
{
  const std::string edgeName = prefix + "cg.edge";
  const std::string monotoneName = prefix + "cg.diag1";
  const std::string triangulationName = prefix + "cg.diag2";
  // A half-edge stores only its origin, so its end is the origin of its twin; if either is missing
  // there is no segment to draw.
  for(const Edge* e : subdivision.liveEdges)
    if(e->origin && e->twin->origin)
      drawSegment(edgeName.c_str(), *e->origin->point, *e->twin->origin->point);
  for(const PointPair& d : subdivision.diagonals)
    drawSegment(monotoneName.c_str(), *d.first, *d.second);
  for(const PointPair& d : diagonals)
    drawSegment(triangulationName.c_str(), *d.first, *d.second);
}

void PathPlanning2::drawSearchResult(const ShortestPathFinder& finder, const std::string& name) const
{
  // Starting at 1 pairs each point with its predecessor, so an empty or one-point path draws
  // nothing.
  for(std::size_t i = 1; i < finder.path.size(); ++i)
    drawSegment(name.c_str(), finder.path[i - 1], finder.path[i]);
  for(const auto* chain : {&finder.funnel.firstChain, &finder.funnel.secondChain})
    for(std::size_t i = 1; i < chain->size(); ++i)
      drawSegment(name.c_str(), *(*chain)[i - 1], *(*chain)[i]);
  // The first commonCount points are shared by both chains and are drawn again under a name of
  // their own. A count of 3 gives the segments 0-1 and 1-2; the size check guards against a count
  // beyond the chain.
  for(std::size_t i = 1; i < finder.funnel.commonCount && i < finder.funnel.firstChain.size(); ++i)
    drawSegment("PathPlanning2.cg.sp", *finder.funnel.firstChain[i - 1], *finder.funnel.firstChain[i]);
}

// Like planInPolygons(), but cuts out the sampled outline of each obstacle in the list and
// searches with GraphPathFinder.
void PathPlanning2::planInObstacleWaypoints(const Vector2<>& start, const Vector2<>& goal,
                                            const ObstacleList& obstacles)
{
  std::vector<Vector2<>> waypoints;
  for(const auto& obstacle : obstacles)
  {
    waypoints.clear();
    obstacle->addWaypoints(waypoints, polygonWaypointSpacing);
    // The size is read before the entry is inserted, so the key is new. The reference is used only
    // until the next obstacle adds its own entry.
    PointList& polygon = obstaclePolygons[static_cast<int>(obstaclePolygons.size())];
    for(const Vector2<>& w : waypoints)
    {
      drawSegment("PathPlanning2.obsPoints", w, w);
      polygon.push_back(jittered(w.x, w.y));
    }
  }
  std::vector<PointPair> diagonals;
  std::vector<Edge*> triangles;
  const Subdivision& free = triangulatedFreeSpace(diagonals, triangles);
  auto finder = std::make_unique<GraphPathFinder>();
  // The edges are copied into a new vector because a vector of Edge* does not convert to a vector
  // of EdgeBase*, although the single pointers do.
  finder->findPathBestFirst(std::vector<EdgeBase*>(triangles.begin(), triangles.end()), start, goal);
  drawSearchResult(*finder, "PathPlanning2.smt");
  drawSubdivision(free, diagonals, "PathPlanning2.smt");
  clearCycleState();
}

// Passes on each obstacle's waypoints with a label that is 1 for the first obstacle, 2 for the
// second and so on. Label 0 stays free for the field corners, which the callers add themselves.
template<typename Use>
void PathPlanning2::forEachObstacleWaypoint(const ObstacleList& obstacles, double spacing, Use&& use) const
{
  std::vector<Vector2<>> waypoints;
  int label = 0;
  for(const auto& obstacle : obstacles)
  {
    ++label;
    waypoints.clear();
    obstacle->addWaypoints(waypoints, spacing);
    for(const Vector2<>& w : waypoints)
    {
      drawSegment("PathPlanning2.obsPoints", w, w);
      use(w, label);
    }
  }
}

// Gets the Delaunay graph from a convex hull: each point is lifted to z = x * x + y * y, and the
// lower side of the hull, seen from above, is the triangulation. The point (3, 4), for example, is
// lifted to about z = 25.
void PathPlanning2::planInDelaunay(const Vector2<>& start, const Vector2<>& goal, const ObstacleList& obstacles)
{
  std::vector<std::unique_ptr<Hull3d::Point>> lifted;
  auto lift = [&](double x, double y, double z, int label) {
    lifted.push_back(std::make_unique<Hull3d::Point>());
    *lifted.back() = {x, y, z, label};
  };
  for(const auto& corner : fieldCorners)
    lift(corner->x, corner->y, corner->squareAbs() + geometry::jitter(), 0);
  forEachObstacleWaypoint(obstacles, graphWaypointSpacing, [&](const Vector2<>& w, int label) {
    const double jx = geometry::jitter();
    const double jy = geometry::jitter();
    lift(w.x + jx, w.y + jy, w.squareAbs() + geometry::jitter(), label);
  });
  std::vector<const Hull3d::Point*> points;
  for(const auto& p : lifted)
    points.push_back(p.get());
  auto hull = std::make_unique<Hull3d::Hull>();
  hull->build(points);
  std::vector<EdgeBase*> delaunay;
  for(const auto& e : hull->edges)
  {
    // Outward normals of the lower hull point down, so a face with normal.z = -0.5 is kept and one
    // with 0.5 is not.
    if(!e->face || e->face->removed || e->face->normal.z > geometry::epsilon)
      continue; // gone, or on the upper hull
    // What is left within epsilon of zero is a vertical face, which belongs to neither side; it is
    // reported and left out.
    if(e->face->normal.z >= -geometry::epsilon)
    {
      geometry::reportDegenerate();
      continue;
    }
    drawSegment("PathPlanning2.hull3d", *e->getOrigin(), *e->twin->getOrigin());
    delaunay.push_back(e.get());
  }
  // The edges passed on are owned by the hull, which therefore has to stay alive through the
  // search and the drawing.
  auto finder = std::make_unique<GraphPathFinder>();
  finder->findPathBestFirst(delaunay, start, goal);
  drawSearchResult(*finder, "PathPlanning2.hull3d");
}

// Uses the dual of the Voronoi diagram: every edge between two neighbouring cells stands for a
// link between their sites, which gives the Delaunay graph without a hull.
void PathPlanning2::planInVoronoiDual(const Vector2<>& start, const Vector2<>& goal, const ObstacleList& obstacles)
{
  std::vector<std::unique_ptr<Voronoi::Site>> sites;
  for(const auto& corner : fieldCorners)
  {
    const double jx = geometry::jitter();
    const double jy = geometry::jitter();
    sites.push_back(std::make_unique<Voronoi::Site>(corner->x + jx, corner->y + jy, 0));
  }
  forEachObstacleWaypoint(obstacles, graphWaypointSpacing, [&](const Vector2<>& w, int label) {
    const double jx = geometry::jitter();
    const double jy = geometry::jitter();
    sites.push_back(std::make_unique<Voronoi::Site>(w.x + jx, w.y + jy, label));
  });
  std::vector<const Voronoi::Site*> siteList;
  for(const auto& s : sites)
    siteList.push_back(s.get());
  auto diagram = std::make_unique<Voronoi::Diagram>();
  diagram->build(siteList);
  std::vector<EdgeBase*> edges;
  for(const auto& e : diagram->edges)
  {
    // Only the drawing needs a cell on both sides; the search is given every edge.
    if(e->cell && e->twin->cell)
      drawSegment("PathPlanning2.voronoiDual", *e->cell->site, *e->twin->cell->site);
    edges.push_back(e.get());
  }
  auto finder = std::make_unique<GraphPathFinder>();
  finder->findPathBestFirst(edges, start, goal);
  drawSearchResult(*finder, "PathPlanning2.voronoiDual");
  // Released only after the search and the drawing, which work on edges owned by the diagram.
  diagram->releaseBeachLine();
  diagram->clear();
}

void PathPlanning2::drawSearchResult(const GraphPathFinder& finder, const std::string& name) const
{
  for(std::size_t i = 1; i < finder.path.size(); ++i)
    drawSegment(name.c_str(), finder.path[i - 1], finder.path[i]);
  const auto& first = finder.funnel.firstChain;
  const auto& second = finder.funnel.secondChain;
  for(std::size_t i = 1; i < first.size(); ++i)
    drawSegment(name.c_str(), *first[i - 1], *first[i]);
  for(std::size_t i = 1; i < finder.funnel.commonCount && i < first.size(); ++i)
    drawSegment(name.c_str(), *first[i - 1], *first[i]);
  // The second chain goes under a fixed name, whatever name was passed in, so it can be told from
  // the path and the first chain.
  for(std::size_t i = 1; i < second.size(); ++i)
    drawSegment("PathPlanning2.cg.sp", *second[i - 1], *second[i]);
}

MAKE_MODULE(PathPlanning2)
