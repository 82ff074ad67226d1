#pragma once

#include <memory>
#include <vector>

#include "math/Vector3.h"
#include "tools/geometry/EdgeBase.h"

/**
 * Convex hull of points in space by randomized incremental insertion with a
 * conflict graph. Lifting planar points (x, y) to (x, y, x^2 + y^2) makes the
 * faces with downward normals the Delaunay triangles; their half-edges are
 * walked through EdgeBase, which refuses to cross between two points of one
 * label (one obstacle).
 */
namespace Hull3d
{
class Edge;
struct Face;
struct Conflict;

/** An input point (owned by the caller). */
struct Point
{
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  int label = 0;
};

struct Vertex
{
  const Point* point = nullptr;
  Edge* edge = nullptr;           // one half-edge leaving it; none until it is on the hull
  Conflict* conflicts = nullptr;  // head of its conflict list
  mutable Vector2<> planar;       // filled from the point by getOrigin
};

struct Face
{
  Vertex* a = nullptr;
  Vertex* b = nullptr;
  Vertex* c = nullptr;
  Vector3<> normal; // unit, (a - c) x (b - c)
  Edge* edge = nullptr;
  bool removed = false;
  Conflict* conflicts = nullptr;
};

class Edge : public EdgeBase
{
public:
  EdgeBase* getNext() const override { return next; }
  /** Across this edge on the lower hull, unless both ends carry one label. */
  EdgeBase* getNeighbor() const override;
  const Vector2<>* getOrigin() const override;

  Vertex* origin = nullptr;
  Edge* next = nullptr;
  Edge* twin = nullptr;
  Face* face = nullptr;
};

/** The vertex, not yet inserted, sees the face. */
struct Conflict
{
  Vertex* vertex = nullptr;
  Face* face = nullptr;
  Conflict* prevInVertex = nullptr;
  Conflict* nextInVertex = nullptr;
  Conflict* prevInFace = nullptr;
  Conflict* nextInFace = nullptr;
};

class Hull
{
public:
  Hull() = default;
  ~Hull() { clear(); }
  Hull(const Hull&) = delete;
  Hull& operator=(const Hull&) = delete;

  /** Builds the hull; shuffles the list in place (the C library's generator, not seeded here). */
  void build(std::vector<const Point*>& points);
  void clear();

  Vertex* addVertex(const Point* point);
  Edge* makeEdgePair(Vertex* from, Vertex* to);
  Edge* makeEdge(Vertex* from);
  Face* makeFace(Vertex* a, Vertex* b, Vertex* c);
  Conflict* addConflict(Vertex* vertex, Face* face);
  static void removeConflict(Conflict* conflict);
  void addConflictsFrom(Face* face, Conflict* list, Vertex* v);
  void insertVertex(Vertex* v);

  /** The point q lies strictly on the outer side of the face (a tie is reported and does not count). */
  static bool sees(const Point& q, const Face& face);

  std::vector<std::unique_ptr<Vertex>> vertices;
  std::vector<std::unique_ptr<Face>> faces; // removed faces stay
  std::vector<std::unique_ptr<Conflict>> conflicts;
  std::vector<std::unique_ptr<Edge>> edges;
};
} // namespace Hull3d
