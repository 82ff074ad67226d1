/*
 * Searches the triangles of a decomposed subdivision for a path between two points. locate ends
 * the search early when no triangle holds the start or when the goal shares its triangle;
 * otherwise findPath spreads breadth-first, or findPathBestFirst hands the work to
 * searchBestFirst. Both step between triangles with across, and entrySide turns a node's half-edge
 * into the two points of the side crossed. findPath does not enter half-edges already marked
 * searched, so they must arrive unmarked.
 */
#include "tools/geometry/ShortestPathFinder.h"

#include <algorithm>
#include <deque>

namespace
{
/** The half-edge across side s in the next triangle, by the links of the decomposition; null at a boundary. */
Edge* across(const Edge* s)
{
  // A null face marks a diagonal, which may be crossed. With a link, the face is read on the
  // linked half-edge, and the way on leads over its twin and back through that twin's link.
  if(s->link)
    return s->link->face ? nullptr : s->link->twin->link;
  return s->face ? nullptr : s->twin;
}

/** The ends of the side by which a node's triangle was entered. */
std::pair<const Vector2<>*, const Vector2<>*> entrySide(const SearchNode* n)
{
  const Edge* side = static_cast<const Edge*>(n->side);
  return {side->origin->point, side->twin->origin->point};
}
} // namespace

bool ShortestPathFinder::insideTriangle(const Edge* e, const Vector2<>& p)
{
  const Edge* b = e->next;
  const Edge* c = b ? b->next : nullptr;
  // A removed half-edge has no origin, so it holds no point.
  if(!c || !e->origin || !b->origin || !c->origin)
    return false;
  return geometry::insideCounterClockwise(*e->origin->point, *b->origin->point, *c->origin->point, p);
}

Edge* ShortestPathFinder::locate(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal)
{
  reset();
  Edge* startSide = nullptr;
  bool goalLocated = false;
  for(Edge* e : triangles)
  {
    if(insideTriangle(e, start))
      startSide = e;
    if(insideTriangle(e, goal))
      goalLocated = true;
    // Testing the twin as well lets the list carry just one half-edge of each edge.
    if(insideTriangle(e->twin, start))
      startSide = e->twin;
    if(insideTriangle(e->twin, goal))
      goalLocated = true;
    if(startSide && goalLocated)
      break;
  }
  if(!startSide)
    return nullptr;
  if(insideTriangle(startSide, goal))
  {
    path.push_back(start);
    path.push_back(goal);
    return nullptr;
  }
  return startSide;
}

void ShortestPathFinder::finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal)
{
  TrianglePathSearch::finish(goalNode, start, goal, entrySide);
}

void ShortestPathFinder::findPath(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal)
{
  Edge* startSide = locate(triangles, start, goal);
  if(!startSide)
    return;
  std::deque<SearchNode*> queue;
  queue.push_back(makeNode(nullptr, startSide, goal));
  while(!queue.empty() && !finished)
  {
    SearchNode* n = queue.front();
    queue.pop_front();
    Edge* side = static_cast<Edge*>(n->side);
    for(Edge* s : {side, side->next, side->next->next})
    {
      s->searched = true;
      Edge* m = across(s);
      // A diagonal's half-edge has no face and passes; one with a face is entered only at odd
      // depth.
      if(!m || m->searched || (m->face && !m->face->isInside()))
        continue;
      SearchNode* child = makeNode(n, m, goal);
      // Testing the goal before queuing makes the first hit, in breadth-first order, the corridor
      // with the fewest triangles.
      if(insideTriangle(m, goal))
      {
        finished = true;
        finish(child, start, goal);
        break;
      }
      queue.push_back(child);
    }
  }
}

void ShortestPathFinder::findPathBestFirst(const std::vector<Edge*>& triangles, const Vector2<>& start,
                                           const Vector2<>& goal)
{
  Edge* startSide = locate(triangles, start, goal);
  if(!startSide)
    return;
  const auto next = [](EdgeBase* s) -> EdgeBase* { return across(static_cast<const Edge*>(s)); };
  // The casts hold because the sides come from locate and across, which both return Edge.
  const auto holdsGoal = [&goal](EdgeBase* side) { return insideTriangle(static_cast<const Edge*>(side), goal); };
  searchBestFirst(startSide, start, goal, next, holdsGoal, entrySide);
}
