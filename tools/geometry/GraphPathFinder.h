#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "tools/geometry/EdgeBase.h"
#include "tools/geometry/TrianglePathSearch.h"

/**
 * The triangle path search of ShortestPathFinder over any half-edge class
 * (triangulated subdivisions, the lifted hull's Delaunay triangles, the dual
 * of a Voronoi diagram), walked only through EdgeBase. Triangles may be
 * oriented either way. A finder serves one search.
 */
class GraphPathFinder : public TrianglePathSearch
{
public:
  void findPath(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal);
  void findPathBestFirst(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal);

  /** The point lies strictly inside the half-edge's triangle, taken either way round. */
  static bool insideTriangleEitherWay(const EdgeBase* e, const Vector2<>& p);

  std::deque<SearchNode*> queue;

private:
  EdgeBase* locate(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal);
  void finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal);
};
