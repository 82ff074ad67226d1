/*
 * Searches for a path through triangles seen only as EdgeBase half-edges, whichever way round they
 * are listed. locate finds the start's triangle and settles the case where the goal shares it;
 * otherwise findPath spreads breadth-first, or findPathBestFirst hands its rules to
 * searchBestFirst. A node records the half-edge by which its triangle was entered, and entrySide
 * turns that into the two ends of the side crossed. findPath does not enter half-edges already
 * marked visited, so they must arrive unmarked.
 */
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

} // namespace

// Tries the corners in both orders, since only a counter-clockwise order can succeed. For (0,0),
// (0,1), (1,0) and p (0.25,0.25) the first order stops at distance -0.25; the swapped one gives
// 0.25, about 0.35 and 0.25, so p is inside.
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
  // Only a distance near zero is a tie; a clearly negative one means a plain miss or the other
  // orientation.
  if(decider >= -epsilon && decider <= epsilon)
    geometry::reportDegenerate();
  if(strictlyInside(pa, pc, pb, p, decider))
    return true;
  if(decider >= -epsilon && decider <= epsilon)
    geometry::reportDegenerate();
  return false;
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
    // goalLocated only ends the scan early; without it the search still runs from the start.
    if(startSide && goalLocated)
      break;
  }
  if(!startSide)
    return nullptr;
  if(insideTriangleEitherWay(startSide, goal))
  {
    // The direct path is complete here, and the null return tells both searches to stop.
    path.push_back(start);
    path.push_back(goal);
    return nullptr;
  }
  return startSide;
}

namespace
{
/** The ends of the side by which a node's triangle was entered. */
std::pair<const Vector2<>*, const Vector2<>*> entrySide(const SearchNode* n)
{
  const EdgeBase* across = n->side->getNeighbor();
  // A side reached as a neighbour has a neighbour itself; the next corner stands in otherwise.
  return {n->side->getOrigin(), across ? across->getOrigin() : n->side->getNext()->getOrigin()};
}
} // namespace

void GraphPathFinder::finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal)
{
  TrianglePathSearch::finish(goalNode, start, goal, entrySide);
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
      // Marks are set on expansion and per half-edge, so a triangle still waiting in the queue can
      // be entered again by another side.
      s->visited = true;
      EdgeBase* m = s->getNeighbor();
      if(!m || m->visited || !isTriangle(m))
        continue;
      SearchNode* child = makeNode(n, m, goal);
      if(insideTriangleEitherWay(m, goal))
      {
        // The break leaves only the loop over the sides; this flag ends the outer one.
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
  const auto across = [](EdgeBase* s) -> EdgeBase* {
    EdgeBase* m = s->getNeighbor();
    // A neighbour without three origins counts as a wall, as in findPath.
    return m && isTriangle(m) ? m : nullptr;
  };
  const auto holdsGoal = [&goal](EdgeBase* side) { return insideTriangleEitherWay(side, goal); };
  searchBestFirst(startSide, start, goal, across, holdsGoal, entrySide);
}
