/*
 * Supplies the geometry shared by the path searches: distances, point-in-triangle tests,
 * centroids, jittered points and portals ordered for the funnel.
 */
#include "tools/geometry/PathSearchTools.h"

#include "tools/geometry/GeometryTolerance.h"

namespace geometry
{
double signedDistance(const Vector2<>& a, const Vector2<>& b, const Vector2<>& p)
{
  // a and b must differ, since their distance divides. For a (0,0), b (2,0) and p (1,3) the result
  // is 6 / 2 = 3, left of the line.
  const double length = (b - a).abs();
  return ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
}

bool insideCounterClockwise(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c, const Vector2<>& p)
{
  double d = signedDistance(a, b, p);
  if(d > epsilon)
  {
    d = signedDistance(b, c, p);
    if(d > epsilon)
    {
      d = signedDistance(c, a, p);
      if(d > epsilon)
        return true;
    }
  }
  // d is the distance that failed; a clearly negative one is no tie.
  if(d >= -epsilon)
    reportDegenerate();
  return false;
}

Vector2<> triangleCentroid(const EdgeBase* e)
{
  const EdgeBase* b = e->getNext();
  const EdgeBase* c = b->getNext();
  return (*e->getOrigin() + *b->getOrigin() + *c->getOrigin()) / 3.0;
}

std::unique_ptr<Vector2<>> jitteredCopy(const Vector2<>& p)
{
  // Separate statements fix the order of the draws: x first, then y.
  const double jx = jitter();
  const double jy = jitter();
  return std::make_unique<Vector2<>>(p.x + jx, p.y + jy);
}

void appendPortal(const Vector2<>* p, const Vector2<>* q, std::vector<Portal>& portals, const Vector2<>& start,
                  const Vector2<>& goal)
{
  // The heading depends on start and goal alone, so one rule orders every portal of a path. From x
  // 0 to 5, with p at height 1 and q at 3, dy is -2 and p comes first.
  const double heading = goal.x - start.x;
  const double dy = p->y - q->y;
  if(heading > epsilon)
  {
    if(dy < -epsilon)
      portals.emplace_back(p, q);
    else
    {
      if(dy <= epsilon)
        reportDegenerate();
      portals.emplace_back(q, p);
    }
    return;
  }
  if(heading >= -epsilon)
    reportDegenerate();
  if(dy < -epsilon)
    portals.emplace_back(q, p);
  else
  {
    if(dy <= epsilon)
      reportDegenerate();
    portals.emplace_back(p, q);
  }
}
} // namespace geometry
