#include "modules/skills/RRT/Round_Obstacle.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace RRT
{
Round_Obstacle::Round_Obstacle(double x, double y, double radius)
  : x(x), y(y), radius(radius), radiusSquared(radius * radius)
{
}

bool Round_Obstacle::isInside(const Vector2<>& point) const
{
  return (point - center()).squareAbs() < radiusSquared;
}

bool Round_Obstacle::intersects(const Vector2<>& start, const Vector2<>& end) const
{
  return isNearSegment(center(), start, end, radiusSquared);
}

Vector2<> Round_Obstacle::center() const
{
  return Vector2<>(x, y);
}

Vector2<> Round_Obstacle::awayVector(const Vector2<>& point) const
{
  return point - center();
}

void Round_Obstacle::shrinkToExclude(const Vector2<>& point)
{
  if(!isInside(point))
    return;
  // A point within 1 mm of the centre would give a negative radius whose square
  // still contains it; radius 0 excludes every point (the test is strict).
  radius = std::max(0.0, (point - center()).abs() - 0.001);
  radiusSquared = radius * radius;
}

void Round_Obstacle::addWaypoints(std::vector<Vector2<>>& waypoints, double) const
{
  for(int k = 0; k < 8; ++k)
  {
    const double a = k * pi_4;
    waypoints.emplace_back(x + radius * std::cos(a), y + radius * std::sin(a));
  }
}

void Round_Obstacle::draw(DebugContext*) const {}
} // namespace RRT
