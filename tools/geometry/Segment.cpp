/*
 * Orders an edge's ends by height and derives its left normal: ends (0,0) and (0,2) give (-1,0),
 * and coincident ends give a zero normal.
 */
#include "tools/geometry/Segment.h"

#include "tools/geometry/GeometryTolerance.h"

Segment::Segment(const Vector2<>* a, const Vector2<>* b)
{
  const double d = a->y - b->y;
  if(d > geometry::epsilon)
  {
    lower = b;
    upper = a;
  }
  else if(d < -geometry::epsilon)
  {
    lower = a;
    upper = b;
  }
  else
  {
    geometry::reportDegenerate();
    lower = b;
    upper = a;
  }
  const Vector2<> direction = *upper - *lower;
  const double length = direction.abs();
  normal = length > 0.0 ? Vector2<>(-direction.y, direction.x) / length : Vector2<>();
}
