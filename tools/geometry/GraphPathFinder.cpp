#include "tools/geometry/GraphPathFinder.h"

#include <algorithm>

#include "tools/geometry/GeometryTolerance.h"

using geometry::epsilon;

namespace
{
/** 1: strictly inside the triangle a, b, c taken counter-clockwise; otherwise 0 with the deciding distance. */
bool strictlyInside(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c, const Vector2<>& p, double& decider)
{
  decider = geometry::signedDistance(a, b, p);
  if(decider <= epsilon)
    return false;
  decider = geometry::signedDistance(b, c, p);
  if(decider <= epsilon)
    return false;
  decider = geometry::signedDistance(c, a, p);
  return decider > epsilon;
}

/** The half-edge and the two after it have origins (open Voronoi edges may not). */
bool isTriangle(const EdgeBase* e)
{
  const EdgeBase* b = e ? e->getNext() : nullptr;
  const EdgeBase* c = b ? b->getNext() : nullptr;
  return c && e->getOrigin() && b->getOrigin() && c->getOrigin();
}

struct LaterTotal
{
  bool operator()(const SearchNode* a, const SearchNode* b) const { return a->total() > b->total(); }
};
} // namespace

bool GraphPathFinder::insideTriangleEitherWay(const EdgeBase* e, const Vector2<>& p)
{
  if(!isTriangle(e))
    return false;
  const EdgeBase* b = e->getNext();
  const EdgeBase* c = b->getNext();
  const Vector2<>& pa = *e->getOrigin();
  const Vector2<>& pb = *b->getOrigin();
  const Vector2<>& pc = *c->getOrigin();
  double decider = 0.0;
  if(strictlyInside(pa, pb, pc, p, decider))
    return true;
  if(decider >= -epsilon && decider <= epsilon)
    geometry::reportDegenerate();
  if(strictlyInside(pa, pc, pb, p, decider))
    return true;
  if(decider >= -epsilon && decider <= epsilon)
    geometry::reportDegenerate();
  return false;
}

void GraphPathFinder::reset()
{
  funnel.reset();
  portals.clear();
  finished = false;
  goalCopyA.reset();
  goalCopyB.reset();
  startCopyA.reset();
  startCopyB.reset();
}

EdgeBase* GraphPathFinder::locate(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal)
{
  reset();
  EdgeBase* startSide = nullptr;
  bool goalLocated = false;
  for(EdgeBase* e : edges)
  {
    if(insideTriangleEitherWay(e, start))
      startSide = e;
    if(insideTriangleEitherWay(e, goal))
      goalLocated = true;
    if(EdgeBase* n = e->getNeighbor())
    {
      if(insideTriangleEitherWay(n, start))
        startSide = n;
      if(insideTriangleEitherWay(n, goal))
        goalLocated = true;
    }
    if(startSide && goalLocated)
      break;
  }
  if(!startSide)
    return nullptr;
  if(insideTriangleEitherWay(startSide, goal))
  {
    path.push_back(start);
    path.push_back(goal);
    return nullptr;
  }
  return startSide;
}

SearchNode* GraphPathFinder::makeNode(SearchNode* parent, EdgeBase* side, const Vector2<>& goal)
{
  nodes.push_back(std::make_unique<SearchNode>());
  SearchNode* node = nodes.back().get();
  node->parent = parent;
  node->side = side;
  const Vector2<> centroid = geometry::triangleCentroid(side);
  node->cost = parent ? parent->cost + (centroid - geometry::triangleCentroid(parent->side)).abs() : 0.0;
  node->estimate = (goal - centroid).abs();
  return node;
}

void GraphPathFinder::finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal)
{
  std::vector<Portal> reversed;
  path.push_back(goal);
  goalCopyA = geometry::jitteredCopy(goal);
  goalCopyB = geometry::jitteredCopy(goal);
  geometry::appendPortal(goalCopyA.get(), goalCopyB.get(), reversed, start, goal);
  for(SearchNode* n = goalNode; n->parent; n = n->parent)
  {
    const Vector2<>* p = n->side->getOrigin();
    const EdgeBase* across = n->side->getNeighbor();
    // A side reached as a neighbour has a neighbour itself; the next corner stands in otherwise.
    const Vector2<>* q = across ? across->getOrigin() : n->side->getNext()->getOrigin();
    path.push_back((*p + *q) * 0.5);
    geometry::appendPortal(p, q, reversed, start, goal);
  }
  path.push_back(start);
  startCopyA = geometry::jitteredCopy(start);
  startCopyB = geometry::jitteredCopy(start);
  geometry::appendPortal(startCopyA.get(), startCopyB.get(), reversed, start, goal);
  portals.insert(portals.end(), reversed.rbegin(), reversed.rend());
  funnel.run(portals);
}

void GraphPathFinder::findPath(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal)
{
  EdgeBase* startSide = locate(edges, start, goal);
  if(!startSide)
    return;
  queue.push_back(makeNode(nullptr, startSide, goal));
  while(!queue.empty() && !finished)
  {
    SearchNode* n = queue.front();
    queue.pop_front();
    EdgeBase* side = n->side;
    for(EdgeBase* s : {side, side->getNext(), side->getNext()->getNext()})
    {
      s->visited = true;
      EdgeBase* m = s->getNeighbor();
      if(!m || m->visited || !isTriangle(m))
        continue;
      SearchNode* child = makeNode(n, m, goal);
      if(insideTriangleEitherWay(m, goal))
      {
        finished = true;
        finish(child, start, goal);
        break;
      }
      queue.push_back(child);
    }
  }
}

void GraphPathFinder::findPathBestFirst(const std::vector<EdgeBase*>& edges, const Vector2<>& start,
                                        const Vector2<>& goal)
{
  EdgeBase* startSide = locate(edges, start, goal);
  if(!startSide)
    return;
  std::vector<SearchNode*> open{makeNode(nullptr, startSide, goal)};
  std::vector<const EdgeBase*> closed;
  while(!open.empty())
  {
    std::pop_heap(open.begin(), open.end(), LaterTotal());
    SearchNode* n = open.back();
    open.pop_back();
    EdgeBase* side = n->side;
    if(insideTriangleEitherWay(side, goal))
    {
      finish(n, start, goal);
      return;
    }
    closed.push_back(side);
    for(EdgeBase* s : {side, side->getNext(), side->getNext()->getNext()})
    {
      EdgeBase* m = s->getNeighbor();
      if(!m || !isTriangle(m))
        continue;
      SearchNode* child = makeNode(n, m, goal);
      if(std::find(closed.begin(), closed.end(), m) != closed.end())
        continue;
      auto same = std::find_if(open.begin(), open.end(), [m](const SearchNode* o) { return o->side == m; });
      if(same == open.end())
      {
        open.push_back(child);
        std::push_heap(open.begin(), open.end(), LaterTotal());
      }
      else if((*same)->total() > child->total())
      {
        *same = child;
        std::make_heap(open.begin(), open.end(), LaterTotal());
      }
    }
  }
}
