/*
 * Cuts inside regions into y-monotone pieces and those into triangles. makeMonotone sweeps upward
 * and adds diagonals where a vertex splits or merges the inside, using the last vertex recorded
 * for a segment as its helper. triangulate builds on those diagonals: it copies a region into a
 * Subdivision of its own, runs monotoneSweep there and collects the result. The copies stay in
 * pieces, which keeps the returned half-edges alive.
 */
#include "tools/geometry/GeometryTolerance.h"
#include "tools/geometry/Subdivision.h"

using geometry::epsilon;
using geometry::reportDegenerate;

namespace
{
/** Both half-edges considered at the vertex go upward. */
bool isLocalMinimum(const Vertex* v)
{
  const Edge* b = v->leaving;
  return b && isUpward(b) && isUpward(b->twin->next);
}

/** Neither half-edge considered at the vertex goes upward. */
bool isLocalMaximum(const Vertex* v)
{
  const Edge* b = v->leaving;
  return b && !isUpward(b) && !isUpward(b->twin->next);
}

bool joinedBy(const Segment* s, const Vertex* x, const Vertex* w)
{
  if(!s || !s->source)
    return false;
  // Keeps a diagonal from doubling a boundary edge. Testing the two segments that meet at w is
  // enough, since such an edge ends at w.
  const Vertex* o1 = s->source->origin;
  const Vertex* o2 = s->source->twin->origin;
  return (o1 == x && o2 == w) || (o1 == w && o2 == x);
}

/** One entry of the monotone triangulation's stack; every entry but the bottom one has a normal. */
struct ChainEntry
{
  Vertex* vertex;
  const Vector2<>* point;
  Vector2<> normal; // unit left normal of the chain edge from the entry below to this one
  bool hasNormal;
};

Vector2<> leftNormal(const Vector2<>& p, const Vector2<>& q)
{
  const Vector2<> d = q - p;
  const double length = d.abs();
  // From (0,0) to (0,2) this gives (-2,0)/2 = (-1,0). Coincident points give a default vector
  // instead of a division by zero.
  return length > 0.0 ? Vector2<>(-d.y, d.x) / length : Vector2<>();
}
} // namespace

void Subdivision::addDiagonal(Vertex* a, Vertex* b)
{
  diagonals.emplace_back(a->point, b->point);
  segments.push_back(std::make_unique<Segment>(a->point, b->point));
  Edge* e = createEdge(segments.back().get());
  e->origin = a;
  e->twin->origin = b;
  diagonalEdges.push_back(e);
  insertAroundVertex(e, a);
  insertAroundVertex(e->twin, b);
}

void Subdivision::setHelper(Segment* s, Vertex* v)
{
  if(!s)
    return; // only after a reported tie: there is no segment to the right
  Vertex* old = s->helper;
  s->helper = v;
  if(!old)
    return;
  // A merge vertex waits as helper until a later vertex can be joined to it; a split vertex is
  // joined at once to the helper it meets. A segment just started has no helper, hence no
  // diagonal.
  if(isLocalMaximum(old) || isLocalMinimum(v))
    addDiagonal(old, v);
}

void Subdivision::makeMonotone()
{
  makeSegments();
  queueVertexEvents(eventQueue, true);
  while(!eventQueue.empty())
  {
    const SweepEvent event = eventQueue.top();
    eventQueue.pop();
    Segment* a = event.first;
    Segment* b = event.second;
    Vertex* v = event.vertex;
    // source points upward, so this is the region left of a. Helpers are kept on segments with the
    // inside on their left: if the outside is left of a at a start, the inside lies between the
    // two and b holds the helper.
    const Face* leftOfA = a->source ? a->source->face : nullptr;
    const bool insideLeft = leftOfA && leftOfA->isInside();
    if(a->lower == b->lower)
    {
      statusInsert(statusRoot, a);
      statusInsert(statusRoot, b);
      Segment* r = rightNeighbor(b);
      if(insideLeft) // split vertex
      {
        setHelper(a, v);
        setHelper(r, v);
      }
      else
        setHelper(b, v);
    }
    else if(a->upper == b->upper)
    {
      // Read before the removal, which takes b's neighbours away.
      Segment* r = rightNeighbor(b);
      statusRemove(statusRoot, a);
      statusRemove(statusRoot, b);
      if(insideLeft) // merge vertex
      {
        setHelper(a, v);
        setHelper(r, v);
      }
      else
        setHelper(b, v);
    }
    else
    {
      if(StatusNode* node = a->node)
      {
        node->segment = b;
        b->node = node;
        a->node = nullptr;
      }
      if(insideLeft)
      {
        setHelper(a, v);
        setHelper(b, v);
      }
      else
        setHelper(rightNeighbor(b), v);
    }
  }
  statusDestroy(statusRoot);
}

void Subdivision::triangulateMonotone()
{
  monotoneSweep(true);
}

void Subdivision::listMonotoneDiagonals()
{
  monotoneSweep(false);
}

void Subdivision::monotoneSweep(bool addEdges)
{
  makeSegments();
  queueVertexEvents(eventQueue, true);
  std::vector<ChainEntry> stack;
  bool onLeftChain = false;
  while(!eventQueue.empty())
  {
    const SweepEvent event = eventQueue.top();
    eventQueue.pop();
    Segment* a = event.first;
    Segment* b = event.second;
    const Vector2<>* t = event.point;
    Vertex* w = event.vertex;
    auto diagonalTo = [&](Vertex* x) {
      if(joinedBy(a, x, w) || joinedBy(b, x, w))
        return;
      if(addEdges)
        addDiagonal(x, w);
      else
        diagonals.emplace_back(x->point, w->point);
    };

    if(a->lower == b->lower) // bottom vertex
      stack.push_back({w, t, Vector2<>(), false});
    else if(a->upper == b->upper) // top vertex
    {
      while(!stack.empty())
      {
        diagonalTo(stack.back().vertex);
        stack.pop_back();
      }
    }
    else
    {
      // The inside lies right of a on the left chain.
      const bool wOnLeft = a->source && a->source->face == outerFace;
      if(stack.size() == 1)
        onLeftChain = wOnLeft;
      else if(onLeftChain != wOnLeft)
      {
        // w faces the whole stack: with p0, p1, p2 stacked, p1 gets a diagonal, p0 adjoins w on
        // the boundary and is skipped, and p2 is joined further down. p2 becomes the bottom entry,
        // so it loses its normal, and the stack ends as p2, w.
        ChainEntry saved = stack.back();
        stack.pop_back();
        while(!stack.empty())
        {
          diagonalTo(stack.back().vertex);
          stack.pop_back();
        }
        saved.hasNormal = false;
        stack.push_back(saved);
        onLeftChain = wOnLeft;
      }
      else
      {
        // Pop while the angle at the top, seen from inside, is convex.
        while(!stack.empty() && stack.back().hasNormal)
        {
          // On the left chain, an edge from (0,0) to (0,1) has the normal (-1,0). For t = (1,2) d
          // is -1 and the corner is cut off; for t = (-1,2) d is 1, the cut would run outside, and
          // the loop stops.
          const double d = stack.back().normal * (*t - *stack.back().point);
          if(d >= -epsilon && d <= epsilon)
          {
            reportDegenerate();
            break;
          }
          if(onLeftChain ? d > epsilon : d < -epsilon)
            break;
          diagonalTo(stack.back().vertex);
          stack.pop_back();
        }
      }
      if(stack.empty())
        continue; // only after reported ties
      const ChainEntry& top = stack.back();
      diagonalTo(top.vertex);
      // Computed before the push, which may move the entry that top refers to.
      const Vector2<> normal = leftNormal(*top.point, *t);
      stack.push_back({w, t, normal, true});
    }
  }
}

void Subdivision::collectTriangles(Subdivision& piece, std::vector<PointPair>& diagonalList,
                                   std::vector<Edge*>& triangleList)
{
  diagonalList.insert(diagonalList.end(), piece.diagonals.begin(), piece.diagonals.end());
  // Without diagonals the piece is a single triangle, given by a half-edge on its inside.
  // Otherwise the diagonals suffice: four corners give one diagonal, and its two sides reach both
  // triangles.
  if(piece.diagonalEdges.empty())
  {
    if(piece.liveEdges.empty())
      return;
    Edge* e = piece.liveEdges.front();
    triangleList.push_back(e->face && e->face->depth == 1 ? e : e->twin);
  }
  else
    triangleList.insert(triangleList.end(), piece.diagonalEdges.begin(), piece.diagonalEdges.end());
}

void Subdivision::buildPiece(Edge* start, std::vector<PointPair>& diagonalList, std::vector<Edge*>& triangleList)
{
  pieces.push_back(std::make_unique<Subdivision>(start));
  Subdivision& piece = *pieces.back();
  piece.triangulateMonotone();
  collectTriangles(piece, diagonalList, triangleList);
}

void Subdivision::triangulate(std::vector<PointPair>& diagonalList, std::vector<Edge*>& triangleList)
{
  if(diagonalEdges.empty())
  {
    if(liveEdges.empty())
      return;
    Edge* e = liveEdges.front();
    buildPiece(e->face && e->face->depth == 1 ? e : e->twin, diagonalList, triangleList);
    return;
  }
  const std::size_t count = diagonalEdges.size();
  for(std::size_t i = 0; i < count; ++i)
    for(Edge* d : {diagonalEdges[i], diagonalEdges[i]->twin})
      if(!d->mark)
      {
        // A region between two diagonals is met twice; marking its whole cycle lets it be built
        // once.
        forEachInCycle(d, [](Edge* h) { h->mark = true; });
        buildPiece(d, diagonalList, triangleList);
      }
}
