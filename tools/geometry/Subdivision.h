#pragma once

#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "tools/geometry/Edge.h"
#include "tools/geometry/Segment.h"
#include "tools/geometry/SweepStatus.h"

/** One event of a plane sweep; sweeps run from low to high y. */
struct SweepEvent
{
  Segment* first = nullptr;
  Segment* second = nullptr;
  const Vector2<>* point = nullptr;
  Vertex* vertex = nullptr; // triangulation sweeps only
};

/** Lowest y first; events within the tolerance of each other are unordered (and reported). */
struct SweepEventLater
{
  bool operator()(const SweepEvent& a, const SweepEvent& b) const;
};
using SweepEventQueue = std::priority_queue<SweepEvent, std::vector<SweepEvent>, SweepEventLater>;
using PointPair = std::pair<const Vector2<>*, const Vector2<>*>;

/**
 * A planar map as a doubly connected edge list, with the plane sweeps that
 * subtract polygons from each other (overlay), cut the free space into
 * y-monotone pieces and triangulate them. Points are referenced, never
 * copied: the caller's points must outlive the subdivision, crossing points
 * belong to the segments that created them. Every face lies to the left of
 * its boundary half-edges; a face of odd depth is inside.
 */
class Subdivision
{
public:
  /** Only the unbounded face. */
  Subdivision();
  /** A simple polygon of at least three points, in either orientation. */
  explicit Subdivision(const std::vector<const Vector2<>*>& polygon);
  /** A copy of the boundary cycle starting at `cycle`, each copy linked with its original. */
  explicit Subdivision(Edge* cycle);
  /** The arrangement of a list of segments. */
  explicit Subdivision(const std::vector<PointPair>& segmentList);
  ~Subdivision();
  Subdivision(const Subdivision&) = delete;
  Subdivision& operator=(const Subdivision&) = delete;

  /**
   * Fills this (empty) subdivision with the overlay of two operands made from
   * polygons or earlier overlays: operation 0 union, 1 intersection, anything
   * else first minus second. The operands must outlive the result.
   */
  void overlay(Subdivision& first, Subdivision& second, int operation);

  /** Adds diagonals until every inside region is y-monotone. */
  void makeMonotone();
  /**
   * After makeMonotone: triangulates every monotone piece; appends the
   * triangulation diagonals' endpoints and one half-edge per diagonal (or per
   * triangle piece) from which a search reaches every triangle. The half-edges
   * stay valid as long as this subdivision.
   */
  void triangulate(std::vector<PointPair>& diagonalList, std::vector<Edge*>& triangleList);

  void makeSegments();
  void queueVertexEvents(SweepEventQueue& queue, bool withVertex = false);
  void computeFaces();
  void addDiagonal(Vertex* a, Vertex* b);
  void setHelper(Segment* s, Vertex* v);
  /** Triangulates a subdivision holding one y-monotone polygon. */
  void triangulateMonotone();
  static void collectTriangles(Subdivision& piece, std::vector<PointPair>& diagonalList,
                               std::vector<Edge*>& triangleList);
  /** The monotone triangulation's diagonals into `diagonals` only, without edges. */
  void listMonotoneDiagonals();
  void buildArrangement(const std::vector<PointPair>& segmentList);

  std::vector<std::unique_ptr<Segment>> segments;
  std::vector<std::unique_ptr<Vertex>> vertices;
  std::vector<std::unique_ptr<Edge>> halfEdges;
  std::vector<std::unique_ptr<Face>> faces; // all but the unbounded one
  std::vector<std::unique_ptr<Subdivision>> pieces;
  std::vector<Edge*> liveEdges;
  std::vector<Face*> liveFaces;
  StatusNode* statusRoot = nullptr;
  Face* outerFace = nullptr; // the unbounded face (its union-find root after computeFaces)
  SweepEventQueue eventQueue;
  std::vector<Vertex*> liveVertices;
  std::vector<PointPair> diagonals;
  std::vector<Edge*> diagonalEdges;

private:
  Edge* createEdge(Segment* segment = nullptr);
  Vertex* createVertex(const Vector2<>* point);
  Face* createFace();
  void buildFromCycle(const std::vector<const Vector2<>*>& points, const std::vector<Edge*>* originals);
  void monotoneSweep(bool addEdges);

  void sweepOverlay();
  void startPair(Segment* a, Segment* b, const Vector2<>* p);
  void endPair(Segment* a, Segment* b, const Vector2<>* p);
  void continueChain(Segment* a, Segment* b, const Vector2<>* p);
  void crossPair(Segment* a, Segment* b, const Vector2<>* p);
  void checkCrossing(Segment* a, Segment* b);
  void startSegment(Segment* s);
  void endSegment(Segment* s);
  void buildPiece(Edge* start, std::vector<PointPair>& diagonalList, std::vector<Edge*>& triangleList);

  std::unique_ptr<Face> unboundedFace;
};

/** Calls `visit` for every half-edge of the cycle through e (following next); gives up on a corrupt cycle. */
template <class Visit>
void forEachInCycle(Edge* e, Visit visit)
{
  constexpr int maxCycle = 1 << 20;
  Edge* h = e;
  for(int i = 0; h && i < maxCycle; ++i)
  {
    visit(h);
    h = h->next;
    if(h == e)
      break;
  }
}
