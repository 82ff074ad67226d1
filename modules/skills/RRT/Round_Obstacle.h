#pragma once

#include "modules/skills/RRT/Obstacle.h"

namespace RRT
{
/** A disc: a robot or the ball. Field coordinates, m. */
class Round_Obstacle : public Obstacle
{
public:
  double x;
  double y;
  double radius;
  double radiusSquared; // radius * radius; every test uses it

  Round_Obstacle(double x, double y, double radius);

  /** Strictly inside: a point on the border is outside. */
  bool isInside(const Vector2<>& point) const override;
  /** A segment touching the border intersects. */
  bool intersects(const Vector2<>& start, const Vector2<>& end) const override;
  Vector2<> center() const override;
  Vector2<> awayVector(const Vector2<>& point) const override;
  /** The radius becomes the point's distance less 1 mm, never below 0. */
  void shrinkToExclude(const Vector2<>& point) override;
  /** Eight points on the circle, every 45 degrees counter-clockwise from (x + radius, y); the spacing is not used. */
  void addWaypoints(std::vector<Vector2<>>& waypoints, double spacing) const override;
  void draw(DebugContext* debugContext) const override;
};
} // namespace RRT
