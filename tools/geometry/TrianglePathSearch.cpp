/*
 * Resets a path search and creates its nodes, with travelled cost and remaining distance both
 * measured from triangle centroids.
 */
#include "tools/geometry/TrianglePathSearch.h"

void TrianglePathSearch::reset()
{
  funnel.reset();
  portals.clear();
  finished = false;
  goalCopyA.reset();
  goalCopyB.reset();
  startCopyA.reset();
  startCopyB.reset();
}

SearchNode* TrianglePathSearch::makeNode(SearchNode* parent, EdgeBase* side, const Vector2<>& goal)
{
  nodes.push_back(std::make_unique<SearchNode>());
  SearchNode* node = nodes.back().get();
  node->parent = parent;
  node->side = side;
  const Vector2<> centroid = geometry::triangleCentroid(side);
  // A parent with cost 2 whose centroid lies 5 away gives 7; a node without parent starts at 0.
  node->cost = parent ? parent->cost + (centroid - geometry::triangleCentroid(parent->side)).abs() : 0.0;
  node->estimate = (goal - centroid).abs();
  return node;
}
