/*
 * Maintains half-edges around vertices, orders and intersects segments, and merges faces.
 * Following twin->next from a leaving half-edge visits the others at that vertex; inserting and
 * removing relink this ring. The side tests treat results within epsilon as degenerate, report
 * them and return false. Faces form a union-find forest, so removing an edge merges its two sides
 * without visiting other edges.
 */
#include "tools/geometry/Edge.h"

#include <memory>

#include "tools/geometry/GeometryTolerance.h"
#include "tools/geometry/Segment.h"

using geometry::epsilon;
using geometry::reportDegenerate;

namespace
{
// A rotation or cycle longer than this is corrupt (possible only after
// reported degeneracies); walks give up instead of looping forever.
constexpr int maxWalk = 1 << 20;
} // namespace

// With a link, the face test and the step to the other side use the linked edge, and its twin's
// link leads back.
EdgeBase* Edge::getNeighbor() const
{
  Edge* candidate = nullptr;
  if(link)
  {
    if(link->face)
      return nullptr;
    candidate = link->twin->link;
  }
  else
  {
    if(face)
      return nullptr;
    candidate = twin;
  }
  if(candidate && (!candidate->face || candidate->face->isInside()))
    return candidate;
  return nullptr;
}

const Vector2<>* Edge::getOrigin() const
{
  return origin ? origin->point : nullptr;
}

// Finds the half-edge whose next is e by turning around e's origin; the result is e->twin when e
// is alone there.
Edge* previousHalfEdge(Edge* e)
{
  Edge* p = e;
  Edge* r = e->twin;
  for(int i = 0; i < maxWalk; ++i)
  {
    r = p->twin;
    p = r->next;
    if(p == e || !p)
      break;
  }
  return r;
}

void removeHalfEdge(Edge* e)
{
  Edge* r = previousHalfEdge(e);
  if(r == e->twin)
  {
    if(e->origin)
      e->origin->leaving = nullptr;
  }
  else
  {
    r->next = e->twin->next;
    // r ends at this vertex, so its twin leaves it and the vertex no longer refers to e.
    if(e->origin)
      e->origin->leaving = r->twin;
  }
  e->origin = nullptr;
  e->twin->next = e;
  uniteFaces(e->face, e->twin->face);
}

// v needs a leaving edge already. The loop looks for neighbours c and n with e between them
// clockwise: for c east and n south, a south-east e fits.
void insertAroundVertex(Edge* e, Vertex* v)
{
  Edge* c = v->leaving;
  Edge* n = c->twin->next;
  for(int i = 0; i < maxWalk; ++i)
  {
    n = c->twin->next;
    if(isLeftOf(c, n))
    {
      // The clockwise wedge from c to n is wider than a half turn.
      if(!isLeftOf(c, e) || isLeftOf(n, e))
        break;
    }
    else if(!isLeftOf(c, e) && isLeftOf(n, e))
      break;
    c = n;
  }
  c->twin->next = e;
  e->twin->next = n;
}

bool isUpward(const Edge* e)
{
  const double d = e->origin->point->y - e->twin->origin->point->y;
  if(d > epsilon)
    return false;
  if(d < -epsilon)
    return true;
  reportDegenerate();
  return false;
}

bool separates(const Segment& s, const Segment& t)
{
  const Vector2<>& r = *s.upper;
  const double p = (s.normal * (*t.upper - r)) * (s.normal * (*t.lower - r));
  if(p > epsilon)
    return false;
  if(p < -epsilon)
    return true;
  reportDegenerate();
  return false;
}

// Orders a segment that has no node yet against a stored one. If both share the lower end point,
// that point would give zero, so the upper one decides.
int compareSegments(const Segment& a, const Segment& b)
{
  if(&a == &b)
    return 0;
  if(!b.node)
  {
    const Vector2<>* q = b.lower == a.lower ? b.upper : b.lower;
    return geometry::signOf(a.normal * (*q - *a.lower));
  }
  if(!a.node)
    return -compareSegments(b, a);
  return 0; // two segments in the status are never compared
}

const Vector2<>* intersectionPoint(Segment& s, const Segment& t)
{
  const Vector2<>& p1 = *t.lower;
  const Vector2<>& p2 = *t.upper;
  // Signed distances of -1 and 3 from s to the ends of t give lambda = 1 / 4. Call only if
  // separates(s, t) holds, which rules out a zero divisor.
  const double lambda = (s.normal * (*s.lower - p1)) / (s.normal * (p2 - p1));
  s.createdPoints.push_back(std::make_unique<Vector2<>>(p1 + (p2 - p1) * lambda));
  return s.createdPoints.back().get();
}

bool isLeftOf(const Edge* e, const Edge* f)
{
  const Vector2<>& q = *f->twin->origin->point;
  // The normal belongs to the segment, not the half-edge, so the side flips for a downward e.
  const double v = e->segment->normal * (q - *e->segment->lower);
  const bool upward = isUpward(e);
  if(v > epsilon)
    return upward;
  if(v < -epsilon)
    return !upward;
  reportDegenerate();
  return false;
}

Face* findFace(Face* f)
{
  if(!f || !f->parent)
    return f;
  // Path compression: later lookups reach the representative in one step.
  f->parent = findFace(f->parent);
  return f->parent;
}

void uniteFaces(Face* f, Face* g)
{
  Face* ra = findFace(f);
  Face* rb = findFace(g);
  if(ra == rb || !ra || !rb)
    return;
  if(ra->rank < rb->rank)
    ra->parent = rb;
  else
  {
    rb->parent = ra;
    if(ra->rank == rb->rank)
      ++ra->rank;
  }
}
