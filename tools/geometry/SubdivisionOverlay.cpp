/*
 * Runs two kinds of upward sweep on the same queue and status tree: one overlays the edges of two
 * operands, the other splits loose segments at their crossings. An event starts, extends, crosses
 * or ends chains, and a segment's current is the topmost upward half-edge built for it so far.
 * Segments that become adjacent are tested, and a crossing found is queued. In overlay a
 * half-edge's mark says whether it lies inside the other operand, which decides whether it
 * survives.
 */
#include "tools/geometry/GeometryTolerance.h"
#include "tools/geometry/Subdivision.h"

namespace
{
enum OverlayOperation
{
  unionOperation = 0,
  intersectionOperation = 1,
  differenceOperation = 2
};

/** Whether a piece of an operand's edge stays, given whether it lies inside the other operand. */
bool keeps(int operation, bool fromFirst, bool insideOther)
{
  switch(operation)
  {
    case unionOperation:
      return !insideOther;
    case intersectionOperation:
      return insideOther;
    default:
      // Minus keeps the second operand's edges inside the first, where they bound the hole: a
      // small square cut from a large one leaves both outlines.
      return fromFirst ? !insideOther : insideOther;
  }
}

void setMarks(std::initializer_list<Edge*> edges, bool mark)
{
  for(Edge* e : edges)
    e->mark = mark;
}
} // namespace

void Subdivision::overlay(Subdivision& first, Subdivision& second, int operation)
{
  first.makeSegments();
  first.queueVertexEvents(eventQueue);
  second.makeSegments();
  second.queueVertexEvents(eventQueue);
  sweepOverlay();

  // Of the handlers used by this sweep only crossPair sets leaving, so it is filled in here; the
  // last half-edge at a vertex wins.
  for(Edge* e : liveEdges)
    e->origin->leaving = e;

  std::vector<Edge*> kept;
  kept.reserve(liveEdges.size());
  for(Edge* e : liveEdges)
  {
    if(!e->origin)
      continue;
    const bool fromFirst = e->segment->source->owner == &first;
    if(keeps(operation, fromFirst, e->mark))
      kept.push_back(e);
    else
      removeHalfEdge(e);
  }
  // From here on the mark means visited, and computeFaces skips marked edges.
  for(Edge* e : liveEdges)
    e->mark = false;
  liveEdges.swap(kept);

  std::vector<Vertex*> stillUsed;
  for(Vertex* v : liveVertices)
    if(v->leaving)
      stillUsed.push_back(v);
  liveVertices.swap(stillUsed);

  computeFaces();
}

void Subdivision::sweepOverlay()
{
  while(!eventQueue.empty())
  {
    const SweepEvent event = eventQueue.top();
    eventQueue.pop();
    Segment* a = event.first;
    Segment* b = event.second;
    const Vector2<>* p = event.point;
    if(a->lower == b->lower)
    {
      startPair(a, b, p);
      checkCrossing(leftNeighbor(a), a);
      checkCrossing(b, rightNeighbor(b));
    }
    else if(a->upper == b->upper)
    {
      // Tested before the removal, after which a and b have no neighbours to ask for.
      checkCrossing(leftNeighbor(a), rightNeighbor(b));
      endPair(a, b, p);
    }
    else if(b->lower != a->upper)
    {
      crossPair(a, b, p);
      // a and b have traded places, so the new pairs are a with its right neighbour and b with its
      // left.
      checkCrossing(a, rightNeighbor(a));
      checkCrossing(leftNeighbor(b), b);
    }
    else
    {
      continueChain(a, b, p);
      checkCrossing(leftNeighbor(b), b);
      checkCrossing(b, rightNeighbor(b));
    }
  }
  statusDestroy(statusRoot);
}

void Subdivision::startPair(Segment* a, Segment* b, const Vector2<>* p)
{
  statusInsert(statusRoot, a);
  statusInsert(statusRoot, b);
  Edge* ea = createEdge(a);
  Edge* eb = createEdge(b);
  a->current = ea;
  b->current = eb;
  Vertex* v = createVertex(p);
  ea->origin = eb->origin = v;
  ea->twin->next = eb;
  eb->twin->next = ea;
  Face* wedge = createFace();
  eb->face = ea->twin->face = wedge;

  const Segment* g = rightNeighbor(b);
  if(g && g->current)
  {
    // The pair opens in the region left of g, so the outer sides of both edges take that region's
    // face.
    ea->face = eb->twin->face = g->current->face;
    // A neighbour of the same operand has the same relation to the other one, so its mark is
    // copied. If g belongs to the other operand, its upward source has this region on the left,
    // and that face gives the answer.
    bool inside;
    if(g->source && b->source && g->source->owner == b->source->owner)
      inside = g->current->mark;
    else
      inside = g->source && g->source->face && g->source->face->isInside();
    setMarks({ea, ea->twin, eb, eb->twin}, inside);
  }
  else
    ea->face = eb->twin->face = outerFace;
}

void Subdivision::endPair(Segment* a, Segment* b, const Vector2<>* p)
{
  statusRemove(statusRoot, a);
  statusRemove(statusRoot, b);
  Vertex* v = createVertex(p);
  a->current->twin->origin = b->current->twin->origin = v;
  a->current->next = b->current->twin;
  b->current->next = a->current->twin;
  // The regions left of a and right of b meet above v.
  uniteFaces(a->current->face, b->current->twin->face);
}

void Subdivision::continueChain(Segment* a, Segment* b, const Vector2<>* p)
{
  // b starts where a ends, so it takes over a's place in the tree without a search. Nothing is
  // crossed here, so faces and mark carry on too.
  StatusNode* node = a->node;
  if(node)
  {
    node->segment = b;
    b->node = node;
    a->node = nullptr;
  }
  Edge* eb = createEdge(b);
  b->current = eb;
  Vertex* v = createVertex(p);
  a->current->twin->origin = eb->origin = v;
  a->current->next = eb;
  eb->face = a->current->face;
  eb->twin->next = a->current->twin;
  eb->twin->face = a->current->twin->face;
  setMarks({eb, eb->twin}, a->current->mark);
}

void Subdivision::crossPair(Segment* a, Segment* b, const Vector2<>* p)
{
  // Below p a is left of b, above it b is left: e1 carries b on, e2 carries a on, and a new wedge
  // opens between them. The links need the lower half-edges, so current changes last.
  Vertex* v = createVertex(p);
  Edge* e1 = createEdge(b);
  e1->origin = v;
  v->leaving = e1;
  a->current->next = e1;
  e1->face = a->current->face;
  Edge* e2 = createEdge(a);
  e2->origin = v;
  e1->twin->next = e2;
  Face* wedge = createFace();
  e2->face = e1->twin->face = wedge;
  b->current->twin->origin = v;
  e2->twin->next = b->current->twin;
  e2->twin->face = b->current->twin->face;
  a->current->twin->origin = v;
  b->current->next = a->current->twin;
  // Each chain passes into or out of the other operand here.
  setMarks({e1, e1->twin}, !b->current->mark);
  setMarks({e2, e2->twin}, !a->current->mark);
  a->current = e2;
  b->current = e1;
  // Trading nodes reorders the status without any rotation; the nodes' segment pointers must
  // follow.
  std::swap(a->node, b->node);
  if(a->node)
    a->node->segment = a;
  if(b->node)
    b->node->segment = b;
}

void Subdivision::checkCrossing(Segment* a, Segment* b)
{
  if(!a || !b)
    return;
  // Edges of one polygon never cross each other.
  if(a->current && a->source && b->current && b->source && a->source->owner == b->source->owner)
    return;
  // Two segments cross at most once, so a pair that becomes adjacent again must not queue its
  // event twice.
  if(a->tested.count(b))
    return;
  if(separates(*a, *b) && separates(*b, *a))
  {
    SweepEvent event;
    // Callers pass the left segment first, and crossPair relies on that order.
    event.first = a;
    event.second = b;
    event.point = intersectionPoint(*a, *b);
    eventQueue.push(event);
  }
  a->tested.insert(b);
  b->tested.insert(a);
}

void Subdivision::buildArrangement(const std::vector<PointPair>& segmentList)
{
  for(const PointPair& pair : segmentList)
  {
    segments.push_back(std::make_unique<Segment>(pair.first, pair.second));
    Segment* s = segments.back().get();
    // Start events carry just first, end events just second and crossings both; the loop below
    // tells them apart by this.
    SweepEvent start;
    start.first = s;
    start.point = s->lower;
    eventQueue.push(start);
    SweepEvent end;
    end.second = s;
    end.point = s->upper;
    eventQueue.push(end);
  }
  while(!eventQueue.empty())
  {
    const SweepEvent event = eventQueue.top();
    eventQueue.pop();
    if(event.first && event.second)
    {
      crossPair(event.first, event.second, event.point);
      checkCrossing(event.first, rightNeighbor(event.first));
      checkCrossing(leftNeighbor(event.second), event.second);
    }
    else if(event.first)
    {
      startSegment(event.first);
      checkCrossing(leftNeighbor(event.first), event.first);
      checkCrossing(event.first, rightNeighbor(event.first));
    }
    else if(event.second)
    {
      checkCrossing(leftNeighbor(event.second), rightNeighbor(event.second));
      endSegment(event.second);
    }
  }
  statusDestroy(statusRoot);
}

void Subdivision::startSegment(Segment* s)
{
  Vertex* v = createVertex(s->lower);
  Edge* e = createEdge(s);
  e->origin = v;
  v->leaving = e;
  e->twin->next = e; // an open end
  statusInsert(statusRoot, s);
  s->current = e;
  const Segment* right = rightNeighbor(s);
  // A loose end doesn't divide its region, so both sides share one face; endSegment unites the two
  // sides again above the tip.
  e->face = e->twin->face = right && right->current ? right->current->face : outerFace;
}

void Subdivision::endSegment(Segment* s)
{
  Vertex* v = createVertex(s->upper);
  s->current->twin->origin = v;
  v->leaving = s->current->twin;
  s->current->next = s->current->twin; // the other open end
  uniteFaces(s->current->face, s->current->twin->face);
  statusRemove(statusRoot, s);
}
