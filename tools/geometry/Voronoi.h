#pragma once

#include <memory>
#include <vector>

#include "tools/geometry/EdgeBase.h"

/**
 * Voronoi diagram of point sites by a plane sweep towards increasing y. Its
 * half-edges also carry the sites of their cells, so that the dual Delaunay
 * graph can be walked through EdgeBase: getOrigin gives sites, never Voronoi
 * vertices. Sites are expected in general position (callers jitter them).
 */
namespace Voronoi
{
class Edge;
struct BeachNode;

/** A site: a point (field metres in that use) with a label; owned by the caller. */
struct Site : public Vector2<>
{
  Site(double x, double y, int label) : Vector2<>(x, y), label(label) {}
  int label = 0;
};

/** Centre and radius of an empty circle. */
struct CirclePoint
{
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;
};

struct Cell
{
  const Site* site = nullptr;
  Edge* edge = nullptr;
  int id = 0; // the site's index in the input list plus 1
};

struct Vertex
{
  std::unique_ptr<CirclePoint> point;
  Edge* edge = nullptr;
};

/** Half-edge of the diagram; for its breakpoint, the arc to the right belongs to its cell. */
class Edge : public EdgeBase
{
public:
  EdgeBase* getNext() const override;
  EdgeBase* getNeighbor() const override;
  const Vector2<>* getOrigin() const override;

  Vertex* origin = nullptr; // none while the edge is open
  Edge* twin = nullptr;
  Edge* next = nullptr;
  Cell* cell = nullptr;
  BeachNode* beachNode = nullptr;
};

struct Event
{
  const Site* site = nullptr; // none for a circle event
  int index = 0;
  Edge* left = nullptr;
  Edge* right = nullptr;
  double key = 0.0; // sweep position: site y, or the top of the empty circle
};

/** Node of the beach line: a splay tree threaded by prev and next. */
struct BeachNode
{
  Edge* edge = nullptr;
  BeachNode* parent = nullptr;
  BeachNode* leftChild = nullptr;
  BeachNode* rightChild = nullptr;
  BeachNode* prev = nullptr;
  BeachNode* next = nullptr;
};

enum class Side
{
  left,
  right
};

class Diagram
{
public:
  Diagram() = default;
  ~Diagram();
  Diagram(const Diagram&) = delete;
  Diagram& operator=(const Diagram&) = delete;

  /** Computes the diagram of the sites into a new or cleared diagram. */
  void build(const std::vector<const Site*>& sites);
  /** Destroys vertices, half-edges and cells; the beach line stays (see releaseBeachLine). */
  void clear();
  /** Frees what is left of the beach line, children before their parent. */
  void releaseBeachLine();

  Edge* makeEdgePair();
  Edge* makeEdge(Edge* twin);
  Cell* addCell(const Site* site, Edge* edge, int index);
  Vertex* addVertex(const CirclePoint& point, Edge* edge);
  static CirclePoint circumcircle(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c);
  /** On which side of the breakpoint between the arcs of r (left) and s (right) the new site p lies. */
  static Side breakpointTest(const Vector2<>& r, const Vector2<>& s, const Vector2<>& p);
  void checkCircle(Edge* a, Edge* b);

  std::vector<std::unique_ptr<Edge>> edges;
  std::vector<std::unique_ptr<Cell>> cells;
  std::vector<std::unique_ptr<Vertex>> vertices;
  std::vector<Event> events; // min-heap by key
  BeachNode* beachLine = nullptr;

private:
  void pushEvent(const Event& event);
  Event popEvent();
  BeachNode* insertBySearch(Edge* edge, const Vector2<>& site);
  BeachNode* insertAfterRoot(Edge* edge);
  void removeNode(BeachNode* node);
  void splay(BeachNode* node);
  void handleSite(const Event& event, int count, Edge*& first);
  void handleCircle(const Event& event);
};
} // namespace Voronoi
