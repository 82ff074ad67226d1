#pragma once

#include <memory>
#include <vector>

#include "tools/geometry/Edge.h"
#include "tools/geometry/TrianglePathSearch.h"

/**
 * Finds a path from a start to a goal point through the triangles of a
 * triangulated subdivision: locates both points, searches a corridor of
 * triangles and pulls the path tight with a funnel. A finder serves one
 * search; make a new one for the next.
 */
class ShortestPathFinder : public TrianglePathSearch
{
public:
  /** Breadth-first: the corridor with the fewest triangles. */
  void findPath(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal);
  /** Best first by path cost plus straight-line estimate. */
  void findPathBestFirst(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal);

  /** The point lies strictly inside the (counter-clockwise) triangle of the half-edge. */
  static bool insideTriangle(const Edge* e, const Vector2<>& p);

private:
  /** Steps 1 to 3 shared by both searches; the located start side, or null when the search is over. */
  Edge* locate(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal);
  void finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal);
};
