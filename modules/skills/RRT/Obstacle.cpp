#include "modules/skills/RRT/Obstacle.h"

#include <algorithm>
#include <cmath>

namespace RRT
{
bool Obstacle::isNearSegment(const Vector2<>& p, const Vector2<>& s, const Vector2<>& e, double q)
{
  const Vector2<> segment = e - s;
  const Vector2<> toPoint = p - s;
  const double l = segment.abs();
  const double d = toPoint.abs();
  if(l == 0.0 || d == 0.0)
    return d * d <= q;
  // Rounding can push the cosine just beyond 1 for collinear points.
  const double a = std::acos(std::clamp((segment * toPoint) / (l * d), -1.0, 1.0));
  if(a > 1.5708) // slightly more than pi/2: p lies behind s
    return d * d <= q;
  if(std::cos(a) * d > l) // the projection falls beyond e
    return (p - e).squareAbs() <= q;
  const double perpendicular = d * std::sin(a);
  return perpendicular * perpendicular <= q;
}
} // namespace RRT
