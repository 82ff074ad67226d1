#pragma once

#include <vector>

#include "math/Vector2.h"

class DebugContext;

namespace RRT
{
/**
 * An obstacle of the path planners, in field coordinates (m). PathPlanning
 * creates its obstacles every cycle; the planner only queries them.
 */
class Obstacle
{
public:
  virtual ~Obstacle() = default;

  /** The point lies in the obstacle. */
  virtual bool isInside(const Vector2<>& point) const = 0;
  /** The segment from start to end touches the obstacle. */
  virtual bool intersects(const Vector2<>& start, const Vector2<>& end) const = 0;
  virtual Vector2<> center() const = 0;
  /** Points from the obstacle towards the point; its length is the point's distance from the obstacle's core. */
  virtual Vector2<> awayVector(const Vector2<>& point) const = 0;
  /** Makes the obstacle just small enough that the point lies outside; nothing changes for a point outside. */
  virtual void shrinkToExclude(const Vector2<>& point) = 0;
  /** Appends points around the obstacle's outline; spacing (m) is the distance between them where the shape uses it. */
  virtual void addWaypoints(std::vector<Vector2<>>& waypoints, double spacing) const = 0;
  /** Drawing has no visible effect in this program. */
  virtual void draw(DebugContext* debugContext) const = 0;

  /**
   * Whether point p lies within sqrt(q) of the segment s-e (squared limit q,
   * inclusive). The nearest part of the segment is found from the angle at s:
   * beyond a right angle it is s itself, beyond the far end it is e.
   */
  static bool isNearSegment(const Vector2<>& p, const Vector2<>& s, const Vector2<>& e, double q);
};
} // namespace RRT
