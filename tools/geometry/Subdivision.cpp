/*
 * Builds a half-edge planar map and prepares the data its sweeps work on. A polygon or copied
 * cycle goes through buildFromCycle, which lays down two opposite cycles and settles their faces
 * itself; a segment list goes through buildArrangement and then computeFaces. Vertex events are
 * read from the edges' segments, so makeSegments has to run before queueVertexEvents. The
 * unique_ptr vectors own the objects, while the live lists hold plain pointers.
 */
#include "tools/geometry/Subdivision.h"

#include "tools/geometry/GeometryTolerance.h"

using geometry::epsilon;
using geometry::reportDegenerate;

// Answering true for the higher point makes the priority queue pop the lowest one: with a at y = 2
// and b at y = 1 the result is true, and b comes out first.
bool SweepEventLater::operator()(const SweepEvent& a, const SweepEvent& b) const
{
  if(a.first == b.first && a.second == b.second && a.point == b.point)
    return false;
  const double d = a.point->y - b.point->y;
  if(d > epsilon)
    return true;
  if(d < -epsilon)
    return false;
  reportDegenerate();
  return false;
}

Subdivision::Subdivision() : unboundedFace(std::make_unique<Face>())
{
  outerFace = unboundedFace.get();
}

Subdivision::Subdivision(const std::vector<const Vector2<>*>& polygon) : Subdivision()
{
  buildFromCycle(polygon, nullptr);
}

Subdivision::Subdivision(Edge* cycle) : Subdivision()
{
  std::vector<const Vector2<>*> points;
  std::vector<Edge*> originals;
  forEachInCycle(cycle, [&](Edge* e) {
    points.push_back(e->origin->point);
    originals.push_back(e);
  });
  buildFromCycle(points, &originals);
}

Subdivision::Subdivision(const std::vector<PointPair>& segmentList) : Subdivision()
{
  buildArrangement(segmentList);
  // The crossings leave marks on the arrangement's half-edges; face
  // computation uses the marks for its own walk.
  for(Edge* e : liveEdges)
    e->mark = false;
  computeFaces();
}

Subdivision::~Subdivision()
{
  unboundedFace.reset();
  vertices.clear();
  statusDestroy(statusRoot); // before the segments it refers to
  segments.clear();
  halfEdges.clear();
  faces.clear();
  pieces.clear();
}

Edge* Subdivision::createEdge(Segment* segment)
{
  // The first half-edge can get its twin only once the second exists. Growing halfEdges moves the
  // unique_ptrs, not the edges, so e stays valid.
  halfEdges.push_back(std::make_unique<Edge>(nullptr, this, segment));
  Edge* e = halfEdges.back().get();
  halfEdges.push_back(std::make_unique<Edge>(e, this, segment));
  e->twin = halfEdges.back().get();
  liveEdges.push_back(e);
  liveEdges.push_back(e->twin);
  return e;
}

Vertex* Subdivision::createVertex(const Vector2<>* point)
{
  vertices.push_back(std::make_unique<Vertex>(point));
  liveVertices.push_back(vertices.back().get());
  return vertices.back().get();
}

Face* Subdivision::createFace()
{
  faces.push_back(std::make_unique<Face>());
  return faces.back().get();
}

void Subdivision::buildFromCycle(const std::vector<const Vector2<>*>& points, const std::vector<Edge*>* originals)
{
  const std::size_t n = points.size();
  if(n < 3)
    return; // no polygon: the subdivision stays empty
  auto f1 = std::make_unique<Face>();
  auto f2 = std::make_unique<Face>();
  std::vector<Edge*> edges(n);
  std::vector<Vertex*> corners(n);
  for(std::size_t i = 0; i < n; ++i)
  {
    corners[i] = createVertex(points[i]);
    edges[i] = createEdge();
    edges[i]->origin = corners[i];
    corners[i]->leaving = edges[i];
    edges[i]->face = f1.get();
    edges[i]->twin->face = f2.get();
    if(originals)
    {
      edges[i]->link = (*originals)[i];
      (*originals)[i]->link = edges[i];
    }
  }
  for(std::size_t i = 0; i < n; ++i)
  {
    // With n = 4 and i = 0 this is edge 3, which closes the ring. The twins are chained the
    // opposite way round.
    Edge* previous = edges[(i + n - 1) % n];
    previous->twin->origin = corners[i];
    previous->next = edges[i];
    edges[i]->twin->next = previous->twin;
  }
  for(Edge* e : liveEdges)
    if(!e->mark)
    {
      e->face->cycles.push_back(e);
      e->face->outerBoundary = e;
      forEachInCycle(e, [](Edge* h) { h->mark = true; });
    }

  // The face left of the leftmost edge at the lowest corner is outside,
  // whichever way round the polygon was given.
  std::size_t lowest = 0;
  for(std::size_t i = 1; i < n; ++i)
  {
    const double d = points[i]->y - points[lowest]->y;
    if(d < -epsilon)
      lowest = i;
    else if(d <= epsilon)
      reportDegenerate();
  }
  Edge* c = corners[lowest]->leaving;
  Edge* d = c->twin->next;
  bool cOutside;
  {
    const Segment sc(c->origin->point, c->twin->origin->point);
    const Segment sd(d->origin->point, d->twin->origin->point);
    cOutside = compareSegments(sc, sd) < 0;
  }
  // For the corners (0,0), (2,1), (1,3), c ends at (2,1) and lies right of d, so cOutside is
  // false, c->face is f1, and f2 becomes the outside.
  std::unique_ptr<Face>& outside = (cOutside == (c->face == f1.get())) ? f1 : f2;
  std::unique_ptr<Face>& inside = &outside == &f1 ? f2 : f1;
  outside->outerBoundary = nullptr;
  outside->depth = 0;
  inside->depth = 1;
  outside->listed = inside->listed = 1;
  // Filled before the moves below, which leave both unique_ptrs empty. The faces themselves stay
  // in place, so the edges' pointers hold; outerFace must follow because the former unbounded face
  // is freed.
  liveFaces = {outside.get(), inside.get()};
  unboundedFace = std::move(outside);
  outerFace = unboundedFace.get();
  faces.push_back(std::move(inside));
}

void Subdivision::makeSegments()
{
  for(Edge* e : liveEdges)
  {
    if(!e->origin || !e->twin->origin)
      continue;
    // Both half-edges of a pair come by, but the upward one alone creates the segment, so source
    // points upward. From (0,0) to (1,2) d is -2; the twin has 2 and is passed over.
    const double d = e->origin->point->y - e->twin->origin->point->y;
    if(d < -epsilon)
    {
      segments.push_back(std::make_unique<Segment>(e->origin->point, e->twin->origin->point));
      Segment* s = segments.back().get();
      s->source = e;
      e->segment = e->twin->segment = s;
    }
    else if(d <= epsilon)
    {
      reportDegenerate();
      e->segment = nullptr;
    }
  }
}

void Subdivision::queueVertexEvents(SweepEventQueue& queue, bool withVertex)
{
  for(Vertex* v : liveVertices)
  {
    Edge* b = v->leaving;
    if(!b)
      continue;
    // The two segments tell the kind of vertex by shared end pointers, not coordinates: same lower
    // end, a start; same upper end, an end; otherwise first stops here and second begins.
    Segment* s1 = b->segment;
    Segment* s2 = b->twin->next ? b->twin->next->segment : nullptr;
    SweepEvent event;
    event.point = v->point;
    event.vertex = withVertex ? v : nullptr;
    if(!s1 || !s2 || s1 == s2)
    {
      geometry::reportIllegalEvent();
      continue;
    }
    if(s1->lower == s2->lower || s1->upper == s2->upper)
    {
      const bool s1First = compareSegments(*s1, *s2) < 0;
      event.first = s1First ? s1 : s2;
      event.second = s1First ? s2 : s1;
    }
    else if(s2->lower == s1->upper)
    {
      event.first = s1;
      event.second = s2;
    }
    else if(s1->lower == s2->upper)
    {
      event.first = s2;
      event.second = s1;
    }
    else
    {
      geometry::reportIllegalEvent();
      continue;
    }
    queue.push(event);
  }
}

void Subdivision::computeFaces()
{
  // Faces merged during a sweep are replaced by their union-find root, so the cycles of one region
  // gather on one face.
  for(Edge* e : liveEdges)
    e->face = findFace(e->face);
  outerFace = findFace(outerFace);

  for(Edge* e : liveEdges)
    if(!e->mark && e->face)
    {
      e->face->cycles.push_back(e);
      if(!e->face->listed)
      {
        liveFaces.push_back(e->face);
        e->face->listed = 1;
      }
      forEachInCycle(e, [](Edge* h) { h->mark = true; });
    }

  // Breadth-first from outside, so depth is the least number of edges crossed; -1 means not
  // reached yet. Nested squares give 0, 1, 2.
  outerFace->depth = 0;
  std::queue<Face*> open;
  open.push(outerFace);
  while(!open.empty())
  {
    Face* f = open.front();
    open.pop();
    for(Edge* cycle : f->cycles)
      forEachInCycle(cycle, [&](Edge* h) {
        Face* across = h->twin->face;
        if(across && across->depth == -1)
        {
          across->depth = f->depth + 1;
          open.push(across);
        }
      });
  }

  for(Face* f : liveFaces)
    for(Edge* cycle : f->cycles)
    {
      // In the ring between two nested squares (depth 1) the outer cycle borders depth 0 and
      // becomes outerBoundary; the hole's cycle borders depth 2 and does not.
      bool bordersShallower = false;
      forEachInCycle(cycle, [&](Edge* h) {
        if(h->twin->face && h->twin->face->depth < f->depth)
          bordersShallower = true;
      });
      if(bordersShallower)
        f->outerBoundary = cycle;
    }
}
