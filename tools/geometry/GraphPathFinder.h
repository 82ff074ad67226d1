#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "tools/geometry/EdgeBase.h"
#include "tools/geometry/Funnel.h"
#include "tools/geometry/PathSearchTools.h"

/**
 * The triangle path search of ShortestPathFinder over any half-edge class
 * (triangulated subdivisions, the lifted hull's Delaunay triangles, the dual
 * of a Voronoi diagram), walked only through EdgeBase. Triangles may be
 * oriented either way. A finder serves one search.
 */
class GraphPathFinder
{
public:
  GraphPathFinder() = default;
  GraphPathFinder(const GraphPathFinder&) = delete;
  GraphPathFinder& operator=(const GraphPathFinder&) = delete;

  void reset();
  void findPath(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal);
  void findPathBestFirst(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal);

  /** The point lies strictly inside the half-edge's triangle, taken either way round. */
  static bool insideTriangleEitherWay(const EdgeBase* e, const Vector2<>& p);

  std::vector<std::unique_ptr<SearchNode>> nodes;
  std::unique_ptr<Vector2<>> goalCopyA;
  std::unique_ptr<Vector2<>> goalCopyB;
  std::unique_ptr<Vector2<>> startCopyA;
  std::unique_ptr<Vector2<>> startCopyB;
  std::vector<Portal> portals;
  std::vector<Vector2<>> path; // goal, midpoints of the entry sides back to the start, start
  std::deque<SearchNode*> queue;
  Funnel funnel;
  bool finished = false;

private:
  EdgeBase* locate(const std::vector<EdgeBase*>& edges, const Vector2<>& start, const Vector2<>& goal);
  SearchNode* makeNode(SearchNode* parent, EdgeBase* side, const Vector2<>& goal);
  void finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal);
};
