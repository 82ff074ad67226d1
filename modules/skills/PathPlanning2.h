#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/RRT/Obstacle.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillRequest.h"
#include "tools/geometry/Subdivision.h"

class GraphPathFinder;
class ShortestPathFinder;

MODULE(PathPlanning2)
  REQUIRES(SkillRequest)
  REQUIRES(SkillGetBallOutput)
  REQUIRES(SkillKickOutput)
  REQUIRES(SkillDribbleOutput)
  REQUIRES(PlayerInfo)
  REQUIRES(Gamestate)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(OtherRobots)
  REQUIRES(FieldDimensions)
  PROVIDES(SafeWalkDirection)
END_MODULE

/**
 * Geometric path planning: the field is a polygon, every teammate a 9-gon cut
 * out of it; the free space is decomposed into monotone pieces, triangulated,
 * and the shortest path from the robot to its target is searched through the
 * triangles. Plans only on player 1, towards a point 2 m behind the ball
 * (towards the own goal), and publishes that target with the direction
 * (0, 0): the path is drawn, not published.
 */
class PathPlanning2 : public PathPlanning2Base
{
public:
  using PointList = std::vector<std::unique_ptr<Vector2<>>>;
  using ObstacleList = std::vector<std::unique_ptr<RRT::Obstacle>>;

  PathPlanning2();
  ~PathPlanning2() override;

  void init() override;
  void execute() override;
  void update(SafeWalkDirection& safeWalkDirection) override;

  /** Appends the nine jittered corners of the robot 9-gon (radius 0.5 m) around a field position. */
  static void addRobotPolygon(PointList& points, const Vector2<>& position);
  /** A round obstacle around a robot, shrunk so that this robot lies outside it. */
  std::unique_ptr<RRT::Obstacle> robotObstacle(const OtherRobotsData::Robot& robot) const;
  /** Appends the round and line obstacles of the situation. */
  void buildObstacles(ObstacleList& obstacles) const;
  /** Plans through the field minus the teammates' 9-gons; the result is always (0, 0). */
  Vector2<> planInPolygons(const Vector2<>& start, const Vector2<>& goal, const ObstacleList& obstacles);
  /** Plans through the field minus polygons made from the obstacles' waypoints (0.1 m spacing). */
  void planInObstacleWaypoints(const Vector2<>& start, const Vector2<>& goal, const ObstacleList& obstacles);
  /** Plans through the Delaunay triangles of the field corners and the obstacles' waypoints (lifted 3-D hull). */
  void planInDelaunay(const Vector2<>& start, const Vector2<>& goal, const ObstacleList& obstacles);
  /** Plans through the dual of the Voronoi diagram of the field corners and the obstacles' waypoints. */
  void planInVoronoiDual(const Vector2<>& start, const Vector2<>& goal, const ObstacleList& obstacles);
  /** The last active move-to request of the skill request and the skill outputs. */
  void selectActiveRequest();
  /** Releases the obstacle polygons and the cycle's subdivisions. */
  void clearCycleState();
  /** Drawings only: edges, monotone diagonals and the given triangulation diagonals. */
  void drawSubdivision(const Subdivision& subdivision, const std::vector<PointPair>& diagonals,
                       const std::string& prefix) const;
  /** Drawings only: the path and the funnel chains of a search. */
  void drawSearchResult(const ShortestPathFinder& finder, const std::string& name) const;
  void drawSearchResult(const GraphPathFinder& finder, const std::string& name) const;

private:
  /** The field minus every polygon of obstacleSubdivisions, triangulated; owned by cycleSubdivisions. */
  Subdivision& triangulatedFreeSpace(std::vector<PointPair>& diagonals, std::vector<Edge*>& triangles);
  void drawSegment(const char* name, const Vector2<>& from, const Vector2<>& to) const;
  /** Draws every obstacle's waypoints (spacing in m) and hands each to `use(waypoint, label)`, labels from 1. */
  template<typename Use>
  void forEachObstacleWaypoint(const ObstacleList& obstacles, double spacing, Use&& use) const;

  PointList fieldCorners;
  std::unique_ptr<Subdivision> fieldSubdivision;
  std::map<int, PointList> obstaclePolygons;
  std::vector<std::unique_ptr<Subdivision>> cycleSubdivisions;
  std::optional<MoveToRequest> plannedRequest;
  Vector2<> plannedDirection; // m, field axes
};
