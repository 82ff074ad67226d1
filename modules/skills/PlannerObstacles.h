#pragma once

#include <cmath>
#include <vector>

#include "math/Vector2.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/OtherRobotsData.h"

// What the path planners put in the way alike. The field's fixed lines are
// handed to `addLine(x1, y1, x2, y2)` (m, field), in the order the planners
// list them.
namespace PlannerObstacles
{
/** The nets of both goals: the two sides and the back of the own goal, then of the opponent goal. */
template<typename AddLine>
void goalNets(const FieldDimensions& field, AddLine&& addLine)
{
  const double h = field.halfFieldLength;
  const double g = field.halfGoalWidth;
  const double d = field.goalDepth;
  addLine(-h, g, -h - d, g);
  addLine(-h, -g, -h - d, -g);
  addLine(-h - d, g, -h - d, -g);
  addLine(h, g, h + d, g);
  addLine(h, -g, h + d, -g);
  addLine(h + d, g, h + d, -g);
}

/**
 * A penalty area's outline: along one side from the goal line (x = goalLine)
 * to the area's front (x = front), across the front, back along the other side
 * and along the goal line.
 */
template<typename AddLine>
void penaltyArea(const FieldDimensions& field, double goalLine, double front, AddLine&& addLine)
{
  const double c = field.halfPenaltyAreaWidth;
  addLine(goalLine, c, front, c);
  addLine(front, c, front, -c);
  addLine(front, -c, goalLine, -c);
  addLine(goalLine, -c, goalLine, c);
}
/** How many of the teammates are nearer to the ball than this robot (m, field). */
inline int teammatesNearerToBall(const Vector2<>& ball, const Vector2<>& self,
                                 const std::vector<OtherRobotsData::Robot>& teammates)
{
  const double ownDistance = (ball - self).abs();
  int nearer = 0;
  for(const OtherRobotsData::Robot& r : teammates)
    if((ball - r.pose.translation).abs() < ownDistance)
      ++nearer;
  return nearer;
}

/** How many of the teammates stand in the own penalty area. */
inline int teammatesInOwnPenaltyArea(const FieldDimensions& field, const std::vector<OtherRobotsData::Robot>& teammates)
{
  int inside = 0;
  for(const OtherRobotsData::Robot& r : teammates)
    if(std::abs(r.pose.translation.y) < field.halfPenaltyAreaWidth &&
       r.pose.translation.x < field.penaltyAreaDepth - field.halfFieldLength)
      ++inside;
  return inside;
}
} // namespace PlannerObstacles
