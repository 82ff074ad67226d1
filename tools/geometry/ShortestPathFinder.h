#pragma once

#include <memory>
#include <vector>

#include "tools/geometry/Edge.h"
#include "tools/geometry/Funnel.h"
#include "tools/geometry/PathSearchTools.h"

/**
 * Finds a path from a start to a goal point through the triangles of a
 * triangulated subdivision: locates both points, searches a corridor of
 * triangles and pulls the path tight with a funnel. A finder serves one
 * search; make a new one for the next.
 */
class ShortestPathFinder
{
public:
  ShortestPathFinder() = default;
  ShortestPathFinder(const ShortestPathFinder&) = delete;
  ShortestPathFinder& operator=(const ShortestPathFinder&) = delete;

  void reset();
  /** Breadth-first: the corridor with the fewest triangles. */
  void findPath(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal);
  /** Best first by path cost plus straight-line estimate. */
  void findPathBestFirst(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal);

  /** The point lies strictly inside the (counter-clockwise) triangle of the half-edge. */
  static bool insideTriangle(const Edge* e, const Vector2<>& p);

  std::vector<std::unique_ptr<SearchNode>> nodes;
  std::unique_ptr<Vector2<>> goalCopyA;
  std::unique_ptr<Vector2<>> goalCopyB;
  std::unique_ptr<Vector2<>> startCopyA;
  std::unique_ptr<Vector2<>> startCopyB;
  std::vector<Portal> portals;
  std::vector<Vector2<>> path; // goal, midpoints of the entry sides back to the start, start
  Funnel funnel;
  bool finished = false;

private:
  /** Steps 1 to 3 shared by both searches; the located start side, or null when the search is over. */
  Edge* locate(const std::vector<Edge*>& triangles, const Vector2<>& start, const Vector2<>& goal);
  SearchNode* makeNode(SearchNode* parent, Edge* side, const Vector2<>& goal);
  void finish(SearchNode* goalNode, const Vector2<>& start, const Vector2<>& goal);
};
