#include "tools/geometry/ShortestPathFinder.h"

#include <algorithm>
#include <deque>

namespace
{
/** The half-edge across side s in the next triangle, by the links of the decomposition; null at a boundary. */
Edge* across(const Edge* s)
{
  if(s->link)
    return s->link->face ? nullptr : s->link->twin->link;
  return s->face ? nullptr : s->twin;
}

struct LaterTotal
{
  bool operator()(const SearchNode* a, const SearchNode* b) const { return a->total() > b->total(); }
};
} // namespace

bool ShortestPathFinder::insideTriangle(const Edge* e, const Vector2<>& p)
{
  const Edge* b = e->next;
  const Edge* c = b ? b->next : nullptr;
  if(!c || !e->origin || !b->origin || !c->origin)
    return false;
  return geometry::insideCounterClockwise(*e->origin->point, *b->origin->point, *c->origin->point, p);
}

void ShortestPathFinder::reset()
{
  funnel.reset();
  finished = false;
  portals.clear();
  goalCopyA.reset();
  goalCopyB.reset();
  startCopyA.reset();
  startCopyB.reset();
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

SearchNode* ShortestPathFinder::makeNode(SearchNode* parent, Edge* side, const Vector2<>& goal)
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

void ShortestPathFinder::finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal)
{
  std::vector<Portal> reversed;
  path.push_back(goal);
  goalCopyA = geometry::jitteredCopy(goal);
  goalCopyB = geometry::jitteredCopy(goal);
  geometry::appendPortal(goalCopyA.get(), goalCopyB.get(), reversed, start, goal);
  for(SearchNode* n = goalNode; n->parent; n = n->parent)
  {
    const Edge* side = static_cast<const Edge*>(n->side);
    const Vector2<>* p = side->origin->point;
    const Vector2<>* q = side->twin->origin->point;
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
      if(!m || m->searched || (m->face && !m->face->isInside()))
        continue;
      SearchNode* child = makeNode(n, m, goal);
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
  std::vector<SearchNode*> open{makeNode(nullptr, startSide, goal)};
  std::vector<const Edge*> closed;
  while(!open.empty())
  {
    std::pop_heap(open.begin(), open.end(), LaterTotal());
    SearchNode* n = open.back();
    open.pop_back();
    Edge* side = static_cast<Edge*>(n->side);
    if(insideTriangle(side, goal))
    {
      finish(n, start, goal);
      return;
    }
    closed.push_back(side);
    for(Edge* s : {side, side->next, side->next->next})
    {
      Edge* m = across(s);
      if(!m)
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
