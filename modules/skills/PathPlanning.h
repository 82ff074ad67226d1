#pragma once

#include <memory>
#include <vector>

#include "framework/Module.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/skills/RRT/Line_Obstacle.h"
#include "modules/skills/RRT/Planner.h"
#include "modules/skills/RRT/Round_Obstacle.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(PathPlanning)
  REQUIRES(SkillRequest)
  REQUIRES(SkillGetBallOutput)
  REQUIRES(SkillKickOutput)
  REQUIRES(SkillDribbleOutput)
  REQUIRES(Gamestate)
  REQUIRES_IF_PROVIDED(PlayerRole)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(OtherRobots)
  REQUIRES(FieldDimensions)
  PROVIDES(SafeWalkDirection)
END_MODULE

/**
 * RRT path planning: picks the active move-to request of the skill layer,
 * builds obstacles from the other robots, the ball, the goals, the penalty
 * areas and the game situation, and publishes the request with the direction
 * to the planner's next waypoint (field axes, m).
 */
class PathPlanning : public PathPlanningBase
{
public:
  void init() override;
  void execute() override;
  void update(SafeWalkDirection& safeWalkDirection) override;

  /** Targets farther than this from the robot are moved onto this circle (m). */
  static constexpr double maxTargetDistance = 8.0;

  /** The obstacles of the current request, in the planner's order; public for tests. */
  void buildObstacles(const MoveToRequest& request, const Vector2<>& target);
  const std::vector<RRT::Obstacle*>& getObstacles() const { return obstacles; }
  RRT::Planner* getPlanner() const { return planner.get(); }
  const Vector2<>& getPlannedDirection() const { return plannedDirection; }

private:
  /** The active move-to request this cycle (the last qualifying candidate), or null. */
  const MoveToRequest* selectRequest() const;
  /** The target translation, moved onto the 8 m circle around the robot when farther. */
  Vector2<> clippedTarget(const MoveToRequest& request) const;
  void addRound(double x, double y, double radius);
  /** A robot's disc, shrunk so that this robot lies outside; left out when nothing would be left of it. */
  void addRobot(const Vector2<>& position, double radius, const Vector2<>& self);
  void addLine(double x1, double y1, double x2, double y2);
  void clearObstacles();
  /** Reserves the pools for this cycle's robots and fixed obstacles. */
  void reservePools();
  /** Teammates and opponents; a supporter keeps a wide berth from teammates that others are nearer to. */
  void addRobots(bool supporter);
  /** A disc around the ball when teammates are nearer to it than this robot. */
  void addCrowdedBall(bool striker);

  std::unique_ptr<RRT::Planner> planner;
  const MoveToRequest* plannedRequest = nullptr; // into an input representation; valid within the cycle
  Vector2<> plannedDirection;                    // m, field axes; kept through cycles without a request

  // The obstacles live in these pools, reserved ahead so that a cycle does not
  // allocate; `obstacles` lists them in the order the planner sees them.
  std::vector<RRT::Round_Obstacle> rounds;
  std::vector<RRT::Line_Obstacle> lines;
  std::vector<RRT::Obstacle*> obstacles;
};
