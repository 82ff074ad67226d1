/*
 * Sweeps a line towards larger y over the sites and grows the Voronoi half-edges as it goes. build
 * queues every site, then pops events in order of key: a site puts two new breakpoints on the
 * beach line, and a circle event joins two neighbouring breakpoints into one and leaves a vertex.
 * checkCircle queues circles that may close, and handleCircle drops those whose breakpoints are no
 * longer neighbours. The diagram owns half-edges, cells and vertices through unique_ptr, but beach
 * nodes are raw and freed by removeNode or releaseBeachLine.
 */
#include "tools/geometry/Voronoi.h"

#include <cmath>
#include <functional>

#include "tools/geometry/GeometryTolerance.h"

using geometry::epsilon;
using geometry::reportDegenerate;

namespace Voronoi
{
namespace
{
const Vector2<>& siteOf(const Cell* cell)
{
  return *cell->site;
}

void rotateUp(BeachNode* x)
{
  BeachNode* p = x->parent;
  BeachNode* g = p->parent;
  if(p->leftChild == x)
  {
    p->leftChild = x->rightChild;
    if(x->rightChild)
      x->rightChild->parent = p;
    x->rightChild = p;
  }
  else
  {
    p->rightChild = x->leftChild;
    if(x->leftChild)
      x->leftChild->parent = p;
    x->leftChild = p;
  }
  p->parent = x;
  x->parent = g;
  if(g)
    (g->leftChild == p ? g->leftChild : g->rightChild) = x;
}
} // namespace

// Walks the dual triangle around the twin's vertex, so three steps lead back: with the names in
// handleCircle, n gives b->twin, then a->twin, then n. While the twin is open, the edge answers as
// its twin would, as it does in getOrigin.
EdgeBase* Edge::getNext() const
{
  if(twin->origin)
    return next ? next->twin : nullptr;
  return twin->next ? twin->next->twin : nullptr;
}

EdgeBase* Edge::getNeighbor() const
{
  return origin ? twin : nullptr;
}

const Vector2<>* Edge::getOrigin() const
{
  return twin->origin ? twin->cell->site : cell->site;
}

Diagram::~Diagram()
{
  releaseBeachLine();
  clear();
}

void Diagram::clear()
{
  vertices.clear();
  edges.clear();
  cells.clear();
}

void Diagram::releaseBeachLine()
{
  const bool edgesAlive = !edges.empty(); // after clear the nodes' half-edges are gone
  std::function<void(BeachNode*)> release = [&](BeachNode* node) {
    if(!node)
      return;
    release(node->leftChild);
    release(node->rightChild);
    if(edgesAlive && node->edge && node->edge->beachNode == node)
      node->edge->beachNode = nullptr;
    delete node;
  };
  release(beachLine);
  beachLine = nullptr;
}

Edge* Diagram::makeEdgePair()
{
  // Elements are held by pointer, so e stays valid when the second push_back moves the vector's
  // storage.
  edges.push_back(std::make_unique<Edge>());
  Edge* e = edges.back().get();
  makeEdge(e);
  e->twin = edges.back().get();
  return e;
}

Edge* Diagram::makeEdge(Edge* twin)
{
  edges.push_back(std::make_unique<Edge>());
  edges.back()->twin = twin;
  return edges.back().get();
}

Cell* Diagram::addCell(const Site* site, Edge* edge, int index)
{
  cells.push_back(std::make_unique<Cell>());
  Cell* cell = cells.back().get();
  cell->site = site;
  cell->edge = edge;
  cell->id = index + 1;
  return cell;
}

Vertex* Diagram::addVertex(const CirclePoint& point, Edge* edge)
{
  vertices.push_back(std::make_unique<Vertex>());
  Vertex* v = vertices.back().get();
  v->point = std::make_unique<CirclePoint>(point);
  v->edge = edge;
  return v;
}

// Starts at the midpoint of a and b and goes t along their unit normal until c is as far away as
// a. For (0,0), (2,0), (0,2): m = (1,0), u = (0,1), t = 4 / 4 = 1, so the centre is (1,1).
// Collinear points make the divisor zero.
CirclePoint Diagram::circumcircle(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c)
{
  const Vector2<> m = (a + b) * 0.5;
  const Vector2<> u = Vector2<>(a.y - b.y, b.x - a.x) / (b - a).abs();
  const double t = -((m - a).squareAbs() - (m - c).squareAbs()) / (2.0 * (u * (m - a) - u * (m - c)));
  const Vector2<> centre = m + u * t;
  return {centre.x, centre.y, (a - centre).abs()};
}

Side Diagram::breakpointTest(const Vector2<>& r, const Vector2<>& s, const Vector2<>& p)
{
  const double dy = r.y - s.y;
  // Signed distance of p from the line r to s, negative on its right-hand side. With r = (0,1), s
  // = (0,0), p = (-1,2) it is -1, which settles left without a circle.
  const double d = ((s.x - r.x) * (p.y - r.y) - (s.y - r.y) * (p.x - r.x)) / (s - r).abs();
  if(dy >= -epsilon)
  {
    if(dy <= epsilon)
      reportDegenerate();
    if(d < -epsilon)
      return Side::left;
  }
  else if(d < -epsilon)
    return Side::right;
  if(d >= -epsilon && d <= epsilon)
    reportDegenerate();
  // Otherwise the circle's centre decides: for the same r and s its x is 1.5 with p = (1,2),
  // giving left, and also 1.5 with p = (2,2), giving right.
  const CirclePoint c = circumcircle(r, s, p);
  if(c.x > p.x + epsilon)
    return Side::left;
  if(c.x < p.x - epsilon)
    return Side::right;
  reportDegenerate();
  return Side::right;
}

void Diagram::checkCircle(Edge* a, Edge* b)
{
  const Vector2<>& p = siteOf(a->twin->cell);
  const Vector2<>& r = siteOf(a->cell);
  const Vector2<>& q = siteOf(b->cell);
  // The middle arc lies between two arcs of one site, so there are no three sites for a circle.
  if(&p == &q)
    return;
  // Negative when p, r, q turn right: the breakpoints then move apart and never meet.
  const double t = ((r.x - p.x) * (q.y - r.y) - (r.y - p.y) * (q.x - r.x)) / (r - p).abs();
  if(t < -epsilon)
    return;
  if(t <= epsilon)
    reportDegenerate();
  const CirclePoint c = circumcircle(p, r, q);
  Event event;
  event.left = a;
  event.right = b;
  // The circle closes when the sweep reaches its top: p = (-1,1), r = (0,0), q = (1,1) give centre
  // (0,1), radius 1 and key 2.
  event.key = c.y + c.radius;
  // Collinear sites put the centre at infinity: no circle ever closes there.
  if(!std::isfinite(event.key))
    return;
  pushEvent(event);
}

void Diagram::pushEvent(const Event& event)
{
  events.push_back(event);
  std::size_t at = events.size() - 1;
  while(at > 0)
  {
    const std::size_t parent = (at - 1) / 2;
    const double d = events[parent].key - events[at].key;
    if(d <= epsilon)
    {
      if(d >= -epsilon)
        reportDegenerate();
      break;
    }
    std::swap(events[parent], events[at]);
    at = parent;
  }
}

Event Diagram::popEvent()
{
  const Event top = events.front();
  const Event last = events.back();
  events.pop_back();
  if(events.empty())
    return top;
  // The gap moves down to a leaf along the smaller children, then takes the last entry.
  std::size_t gap = 0;
  for(;;)
  {
    const std::size_t left = 2 * gap + 1;
    const std::size_t right = left + 1;
    if(left >= events.size())
      break;
    std::size_t child = left;
    if(right < events.size())
    {
      const double d = events[left].key - events[right].key;
      if(d > epsilon)
        child = right;
      else if(d >= -epsilon)
      {
        reportDegenerate();
        child = right;
      }
    }
    events[gap] = events[child];
    gap = child;
  }
  events[gap] = last;
  // The last entry may come from another branch and be smaller than its new parent. Popping 1 from
  // keys 1, 2, 3, 9, 8, 4 puts 4 below 8, and one swap leaves 2, 4, 3, 9, 8.
  while(gap > 0)
  {
    const std::size_t parent = (gap - 1) / 2;
    const double d = events[parent].key - events[gap].key;
    if(d <= epsilon)
    {
      if(d >= -epsilon)
        reportDegenerate();
      break;
    }
    std::swap(events[parent], events[gap]);
    gap = parent;
  }
  return top;
}

// Rotations keep the left-to-right order, so prev and next stay valid. It stops at a node without
// a parent, which also makes it work on a detached subtree; callers must set beachLine themselves.
void Diagram::splay(BeachNode* node)
{
  while(node->parent)
  {
    BeachNode* p = node->parent;
    BeachNode* g = p->parent;
    if(!g)
      rotateUp(node);
    else if((g->leftChild == p) == (p->leftChild == node))
    {
      rotateUp(p);
      rotateUp(node);
    }
    else
    {
      rotateUp(node);
      rotateUp(node);
    }
  }
}

BeachNode* Diagram::insertBySearch(Edge* edge, const Vector2<>& site)
{
  BeachNode* node = new BeachNode;
  node->edge = edge;
  edge->beachNode = node;
  BeachNode* parent = nullptr;
  bool toLeft = false;
  for(BeachNode* at = beachLine; at;)
  {
    parent = at;
    toLeft = breakpointTest(siteOf(at->edge->twin->cell), siteOf(at->edge->cell), site) == Side::left;
    at = toLeft ? at->leftChild : at->rightChild;
  }
  node->parent = parent;
  if(parent)
  {
    if(toLeft)
    {
      parent->leftChild = node;
      node->next = parent;
      node->prev = parent->prev;
    }
    else
    {
      parent->rightChild = node;
      node->prev = parent;
      node->next = parent->next;
    }
    if(node->prev)
      node->prev->next = node;
    if(node->next)
      node->next->prev = node;
  }
  splay(node);
  beachLine = node;
  return node;
}

// Needs a non-empty tree whose root is the node just inserted by insertBySearch. The root's
// successor, splayed to the top of the detached right subtree, has no left child, so the new node
// fits between the two.
BeachNode* Diagram::insertAfterRoot(Edge* edge)
{
  BeachNode* root = beachLine;
  BeachNode* node = new BeachNode;
  node->edge = edge;
  edge->beachNode = node;
  BeachNode* after = root->next;
  BeachNode* subtree = nullptr;
  if(after)
  {
    subtree = root->rightChild;
    root->rightChild = nullptr;
    subtree->parent = nullptr;
    splay(after);
    subtree = after;
  }
  node->leftChild = root;
  root->parent = node;
  node->rightChild = subtree;
  if(subtree)
    subtree->parent = node;
  node->prev = root;
  node->next = after;
  root->next = node;
  if(after)
    after->prev = node;
  beachLine = node;
  return node;
}

void Diagram::removeNode(BeachNode* node)
{
  splay(node);
  BeachNode* left = node->leftChild;
  BeachNode* right = node->rightChild;
  if(left)
    left->parent = nullptr;
  if(right)
    right->parent = nullptr;
  if(!left)
    beachLine = right;
  else if(!right)
    beachLine = left;
  else
  {
    BeachNode* top = node->prev;
    // The predecessor is the largest node on the left, so once splayed up its right child is free
    // for the other subtree.
    splay(top);
    top->rightChild = right;
    right->parent = top;
    beachLine = top;
  }
  if(node->prev)
    node->prev->next = node->next;
  if(node->next)
    node->next->prev = node->prev;
  if(node->edge && node->edge->beachNode == node)
    node->edge->beachNode = nullptr;
  delete node;
}

void Diagram::build(const std::vector<const Site*>& sites)
{
  for(std::size_t i = 0; i < sites.size(); ++i)
  {
    Event event;
    event.site = sites[i];
    event.index = static_cast<int>(i);
    event.key = sites[i]->y;
    pushEvent(event);
  }
  Edge* first = nullptr;
  // count includes circle events, but the first two events are always sites, since circles are
  // queued only from the third event on.
  for(int count = 1; !events.empty(); ++count)
  {
    const Event event = popEvent();
    if(event.site)
      handleSite(event, count, first);
    else
      handleCircle(event);
  }
}

void Diagram::handleSite(const Event& event, int count, Edge*& first)
{
  if(count == 1)
  {
    first = makeEdgePair();
    first->cell = addCell(event.site, first, event.index);
    return;
  }
  if(count == 2 && first)
  {
    first->twin->cell = addCell(event.site, first->twin, event.index);
    // The beach line now reads first site, second site, first site, from left to right.
    insertBySearch(first->twin, *event.site);
    insertAfterRoot(first);
    return;
  }
  Edge* n = makeEdgePair();
  n->cell = addCell(event.site, n, event.index);
  BeachNode* n1 = insertBySearch(n, *event.site);
  // The new site splits one arc, whose site is found on the right of the previous breakpoint or,
  // at the left end, on the left of the next one.
  n->twin->cell = n1->prev ? n1->prev->edge->cell : n1->next->edge->twin->cell;
  BeachNode* n2 = insertAfterRoot(n->twin);
  if(n1->prev)
    checkCircle(n1->prev->edge, n);
  if(n2->next)
    checkCircle(n->twin, n2->next->edge);
}

void Diagram::handleCircle(const Event& event)
{
  Edge* a = event.left;
  Edge* b = event.right;
  // A site that landed between the two breakpoints also cancels the circle, as they are no longer
  // neighbours.
  if(!a->beachNode || !b->beachNode || a->beachNode->next != b->beachNode)
    return; // stale: one of the arcs is already gone
  Vertex* v = addVertex(circumcircle(siteOf(a->twin->cell), siteOf(a->cell), siteOf(b->cell)), a);
  a->origin = b->origin = v;
  Edge* n = makeEdgePair();
  a->twin->next = n->twin;
  n->twin->origin = v;
  n->next = b;
  n->twin->cell = a->twin->cell;
  b->twin->next = a;
  n->cell = b->cell;
  BeachNode* node = a->beachNode;
  removeNode(b->beachNode);
  // The node of a is reused for n, since the new breakpoint takes the same place in the order.
  // Clearing a->beachNode, as removeNode does for b, makes queued events that name either edge
  // stale.
  node->edge = n;
  n->beachNode = node;
  a->beachNode = nullptr;
  if(node->prev)
    checkCircle(node->prev->edge, n);
  if(node->next)
    checkCircle(n, node->next->edge);
}
} // namespace Voronoi
