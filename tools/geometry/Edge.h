#pragma once

#include <vector>

#include "tools/geometry/EdgeBase.h"

class Face;
class Segment;
class Subdivision;
class Vertex;

/**
 * Half-edge of a Subdivision. Its face lies to its left; the twin's next is
 * the next half-edge leaving the same vertex clockwise, so twin-then-next
 * walks the rotation around a vertex.
 */
class Edge : public EdgeBase
{
public:
  Edge(Edge* twin, Subdivision* owner, Segment* segment = nullptr) : twin(twin), segment(segment), owner(owner) {}

  EdgeBase* getNext() const override { return next; }
  /** Across a diagonal of the triangulation, also from one monotone piece into the next; null at a boundary. */
  EdgeBase* getNeighbor() const override;
  const Vector2<>* getOrigin() const override;

  Vertex* origin = nullptr; // null once removed
  Edge* twin = nullptr;
  Edge* next = nullptr;
  Face* face = nullptr; // null for diagonals of the decomposition
  bool mark = false;    // overlay: piece inside the other operand; cycle walks: visited
  Segment* segment = nullptr;
  Subdivision* owner = nullptr;
  Edge* link = nullptr; // the corresponding half-edge in another subdivision
  bool searched = false;
};

/** A corner of a subdivision; the point belongs to the caller or to a segment. */
class Vertex
{
public:
  explicit Vertex(const Vector2<>* point) : point(point) {}
  const Vector2<>* point;
  Edge* leaving = nullptr;
};

/** A face of a subdivision; odd depth means inside (free space for the planner). */
class Face
{
public:
  Edge* outerBoundary = nullptr; // null for the unbounded face
  std::vector<Edge*> cycles;     // one half-edge per boundary cycle
  int listed = 0;
  int depth = -1;                // -1: not computed; 0: the unbounded face
  Face* parent = nullptr;        // union-find
  int rank = 0;

  bool isInside() const { return depth > 0 && depth % 2 == 1; }
};

Edge* previousHalfEdge(Edge* e);
/** Detaches e from its origin and unites the faces on both sides. */
void removeHalfEdge(Edge* e);
/** Splices e (starting at v, destination set) into the rotation at v, which has two or more edges. */
void insertAroundVertex(Edge* e, Vertex* v);
inline Subdivision* owner(const Edge* e) { return e->owner; }

bool isUpward(const Edge* e);
/** The endpoints of t lie strictly on opposite sides of the line of s. */
bool separates(const Segment& s, const Segment& t);
/** Left-to-right order at the sweep line: +1 when a lies to the right of b. */
int compareSegments(const Segment& a, const Segment& b);
/** The crossing of the lines of s and t, created and kept by s. */
const Vector2<>* intersectionPoint(Segment& s, const Segment& t);
/** The destination of f lies strictly left of e taken in its own direction. */
bool isLeftOf(const Edge* e, const Edge* f);

Face* findFace(Face* f);
void uniteFaces(Face* f, Face* g);
