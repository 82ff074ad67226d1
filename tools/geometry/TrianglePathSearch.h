#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tools/geometry/EdgeBase.h"
#include "tools/geometry/Funnel.h"
#include "tools/geometry/PathSearchTools.h"

/**
 * What the triangle path searches share, whatever half-edge structure they
 * walk: the visited nodes, the best-first search, and the corridor's portals
 * pulled tight by the funnel. A search serves one query.
 */
class TrianglePathSearch
{
public:
  TrianglePathSearch() = default;
  TrianglePathSearch(const TrianglePathSearch&) = delete;
  TrianglePathSearch& operator=(const TrianglePathSearch&) = delete;

  void reset();

  std::vector<std::unique_ptr<SearchNode>> nodes;
  std::unique_ptr<Vector2<>> goalCopyA;
  std::unique_ptr<Vector2<>> goalCopyB;
  std::unique_ptr<Vector2<>> startCopyA;
  std::unique_ptr<Vector2<>> startCopyB;
  std::vector<Portal> portals;
  std::vector<Vector2<>> path; // goal, midpoints of the entry sides back to the start, start
  Funnel funnel;
  bool finished = false;

protected:
  ~TrianglePathSearch() = default;

  SearchNode* makeNode(SearchNode* parent, EdgeBase* side, const Vector2<>& goal);

  /**
   * The path from the goal node back to the start: `sideEnds(node)` gives the
   * two ends of the side by which the node's triangle was entered. The portals
   * run from the start to the goal, and the funnel pulls them tight.
   */
  template<typename SideEnds>
  void finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal, SideEnds&& sideEnds);

  /**
   * Best first by path cost plus straight-line estimate from the start side:
   * `across(side)` is the half-edge entering the triangle beyond a side (null
   * when there is none to search), `holdsGoal(side)` whether a triangle
   * contains the goal; `sideEnds` as for finish.
   */
  template<typename Across, typename HoldsGoal, typename SideEnds>
  void searchBestFirst(EdgeBase* startSide, const Vector2<>& start, const Vector2<>& goal, Across&& across,
                       HoldsGoal&& holdsGoal, SideEnds&& sideEnds);
};

template<typename SideEnds>
void TrianglePathSearch::finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal,
                                SideEnds&& sideEnds)
{
  std::vector<Portal> reversed;
  path.push_back(goal);
  goalCopyA = geometry::jitteredCopy(goal);
  goalCopyB = geometry::jitteredCopy(goal);
  geometry::appendPortal(goalCopyA.get(), goalCopyB.get(), reversed, start, goal);
  for(SearchNode* n = goalNode; n->parent; n = n->parent)
  {
    const std::pair<const Vector2<>*, const Vector2<>*> ends = sideEnds(n);
    path.push_back((*ends.first + *ends.second) * 0.5);
    geometry::appendPortal(ends.first, ends.second, reversed, start, goal);
  }
  path.push_back(start);
  startCopyA = geometry::jitteredCopy(start);
  startCopyB = geometry::jitteredCopy(start);
  geometry::appendPortal(startCopyA.get(), startCopyB.get(), reversed, start, goal);
  portals.insert(portals.end(), reversed.rbegin(), reversed.rend());
  funnel.run(portals);
}

template<typename Across, typename HoldsGoal, typename SideEnds>
void TrianglePathSearch::searchBestFirst(EdgeBase* startSide, const Vector2<>& start, const Vector2<>& goal,
                                         Across&& across, HoldsGoal&& holdsGoal, SideEnds&& sideEnds)
{
  const auto laterTotal = [](const SearchNode* a, const SearchNode* b) { return a->total() > b->total(); };
  std::vector<SearchNode*> open{makeNode(nullptr, startSide, goal)};
  std::vector<const EdgeBase*> closed;
  while(!open.empty())
  {
    std::pop_heap(open.begin(), open.end(), laterTotal);
    SearchNode* n = open.back();
    open.pop_back();
    EdgeBase* side = n->side;
    if(holdsGoal(side))
    {
      finish(n, start, goal, sideEnds);
      return;
    }
    closed.push_back(side);
    for(EdgeBase* s : {side, side->getNext(), side->getNext()->getNext()})
    {
      EdgeBase* m = across(s);
      if(!m)
        continue;
      SearchNode* child = makeNode(n, m, goal);
      if(std::find(closed.begin(), closed.end(), m) != closed.end())
        continue;
      auto same = std::find_if(open.begin(), open.end(), [m](const SearchNode* o) { return o->side == m; });
      if(same == open.end())
      {
        open.push_back(child);
        std::push_heap(open.begin(), open.end(), laterTotal);
      }
      else if((*same)->total() > child->total())
      {
        *same = child;
        std::make_heap(open.begin(), open.end(), laterTotal);
      }
    }
  }
}
