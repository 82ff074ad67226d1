/*
 * Treats a segment with a thickness as an obstacle: distance tests for points and walked segments,
 * points along its round ends, and shrinking to free a point. The tests compare with widthSquared
 * while the outline uses width, so both must change together; of these methods only
 * shrinkToExclude alters them.
 */
#include "modules/skills/RRT/Line_Obstacle.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace RRT
{
Line_Obstacle::Line_Obstacle(double x1, double y1, double x2, double y2, double width)
  : x1(x1), y1(y1), x2(x2), y2(y2), width(width), widthSquared(width * width)
{
}

bool Line_Obstacle::isInside(const Vector2<>& point) const
{
  return isNearSegment(point, Vector2<>(x1, y1), Vector2<>(x2, y2), widthSquared);
}

bool Line_Obstacle::crosses(const Vector2<>& p, const Vector2<>& q) const
{
  const Vector2<> a(x1, y1);
  const Vector2<> d = q - p;
  const Vector2<> e(x2 - x1, y2 - y1);
  // p + s d = a + t e, solved for t through the x equation.
  double s, t;
  if(d.x != 0.0)
  {
    // Zero when the segments are parallel. For (0,0)-(2,2) against (0,2)-(2,0) it is -4, giving t
    // = s = 0.5.
    const double denominator = e.y - e.x * d.y / d.x;
    if(denominator == 0.0)
      return false;
    t = (p.y - a.y + d.y * (a.x - p.x) / d.x) / denominator;
    s = (a.x + t * e.x - p.x) / d.x;
  }
  else if(d.y != 0.0 && e.x != 0.0)
  {
    t = (p.x - a.x) / e.x;
    s = (a.y + t * e.y - p.y) / d.y;
  }
  else
    return false;
  return t >= 0.0 && t <= 1.0 && s >= 0.0 && s <= 1.0;
}

bool Line_Obstacle::intersects(const Vector2<>& start, const Vector2<>& end) const
{
  // Segments that don't cross are closest at one of their four ends, so these end tests also cover
  // the parallel cases crosses rejects.
  return crosses(start, end) || isInside(start) || isInside(end) ||
         isNearSegment(Vector2<>(x1, y1), start, end, widthSquared) ||
         isNearSegment(Vector2<>(x2, y2), start, end, widthSquared);
}

Vector2<> Line_Obstacle::center() const
{
  return Vector2<>((x1 + x2) / 2.0, (y1 + y2) / 2.0);
}

Vector2<> Line_Obstacle::awayVector(const Vector2<>& point) const
{
  const Vector2<> a(x1, y1);
  const Vector2<> segment(x2 - x1, y2 - y1);
  const double length = segment.abs();
  if(length == 0.0)
    return point - a;
  // Metres along the segment: for (0,0)-(4,0) and point (5,1), 5 is clamped to 4 and the result is
  // (1,1).
  const double t = std::clamp(((point - a) * segment) / length, 0.0, length);
  return point - (a + segment * (t / length));
}

void Line_Obstacle::shrinkToExclude(const Vector2<>& point)
{
  // Without this return, an outside point would widen the capsule.
  if(!isInside(point))
    return;
  // The same 1 mm margin as the disc: the point lies just outside afterwards.
  width = std::max(0.0, awayVector(point).abs() - 0.001);
  widthSquared = width * width;
}

void Line_Obstacle::addWaypoints(std::vector<Vector2<>>& waypoints, double spacing) const
{
  // Arc length over radius gives radians: spacing 0.1 at width 0.5 steps 0.2, 16 points per end.
  const double step = spacing / width;
  const auto halfCircle = [&](double cx, double cy, double start) {
    for(double o = 0.0; o < pi; o += step)
    {
      waypoints.emplace_back(cx + width * std::cos(start + o), cy + width * std::sin(start + o));
      // A step that is not positive or not finite would never leave the half circle.
      if(!(step > 0.0) || !std::isfinite(step))
        break;
    }
  };
  halfCircle(x1, y1, std::atan2(y2 - y1, x2 - x1) + pi_2);
  halfCircle(x2, y2, std::atan2(y1 - y2, x1 - x2) + pi_2);
}

void Line_Obstacle::draw(DebugContext*) const {}
} // namespace RRT
