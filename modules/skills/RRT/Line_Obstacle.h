#pragma once

#include "modules/skills/RRT/Obstacle.h"

namespace RRT
{
/**
 * A capsule: every point within `width` of the segment (x1, y1)-(x2, y2); goal
 * nets and penalty-area outlines. Field coordinates, m.
 */
class Line_Obstacle : public Obstacle
{
public:
  double x1;
  double y1;
  double x2;
  double y2;
  double width;        // half thickness: distance from the segment within which a point is inside
  double widthSquared; // width * width

  Line_Obstacle(double x1, double y1, double x2, double y2, double width);

  /** Within `width` of the segment, inclusive. */
  bool isInside(const Vector2<>& point) const override;
  /** The two segments come within `width` of each other. */
  bool intersects(const Vector2<>& start, const Vector2<>& end) const override;
  /** The segment's midpoint. */
  Vector2<> center() const override;
  /** From the nearest point of the segment to the point. */
  Vector2<> awayVector(const Vector2<>& point) const override;
  /** The width becomes the point's distance from the segment less 1 mm, never below 0. */
  void shrinkToExclude(const Vector2<>& point) override;
  /** Two half circles of radius `width` around the ends, facing away from each other, spacing (m) apart along the arc. */
  void addWaypoints(std::vector<Vector2<>>& waypoints, double spacing) const override;
  void draw(DebugContext* debugContext) const override;

private:
  /** The segments p-q and a-b cross (inclusive ends); parallel and degenerate cases never cross. */
  bool crosses(const Vector2<>& p, const Vector2<>& q) const;
};
} // namespace RRT
