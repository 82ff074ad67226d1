/*
 * Builds a convex hull by inserting points one at a time and lets its lower faces be walked as a
 * graph. build makes two opposite faces from the first three shuffled points and notes which
 * waiting points see which face; insertVertex uses these conflicts to find the faces to replace
 * without testing the whole hull. The parts refer to each other by raw pointers, which stay valid
 * until clear because the Hull owns them and drops none earlier. build adds to what is there, so
 * it needs an empty Hull.
 */
#include "tools/geometry/Hull3d.h"

#include <cstdlib>

#include "tools/geometry/GeometryTolerance.h"

using geometry::epsilon;
using geometry::reportDegenerate;

namespace Hull3d
{
namespace
{
Vector3<> position(const Vertex* v)
{
  return Vector3<>(v->point->x, v->point->y, v->point->z);
}

Vector3<> cross(const Vector3<>& u, const Vector3<>& v)
{
  return Vector3<>(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}
} // namespace

EdgeBase* Edge::getNeighbor() const
{
  const Face* f = next ? next->face : nullptr;
  if(!f || f->removed)
    return nullptr;
  if(f->normal.z > epsilon)
    return nullptr; // upper hull
  if(f->normal.z < -epsilon)
  {
    if(origin->point->label == twin->origin->point->label)
      return nullptr; // two points of one obstacle: no way between them
    return twin;
  }
  reportDegenerate();
  return nullptr;
}

const Vector2<>* Edge::getOrigin() const
{
  // The copy lives in the vertex, so half-edges leaving the same vertex return the same address.
  origin->planar = Vector2<>(origin->point->x, origin->point->y);
  return &origin->planar;
}

bool Hull::sees(const Point& q, const Face& face)
{
  const Vector3<> d(q.x - face.a->point->x, q.y - face.a->point->y, q.z - face.a->point->z);
  // With a unit normal this is the height of q over the face's plane: normal (0,0,1), a at the
  // origin and q (0,0,2) give 2.
  const double v = face.normal.x * d.x + face.normal.y * d.y + face.normal.z * d.z;
  if(v > epsilon)
    return true;
  if(v >= -epsilon)
    reportDegenerate();
  return false;
}

void Hull::clear()
{
  vertices.clear();
  edges.clear();
  faces.clear();
  conflicts.clear();
}

Vertex* Hull::addVertex(const Point* point)
{
  vertices.push_back(std::make_unique<Vertex>());
  vertices.back()->point = point;
  return vertices.back().get();
}

Edge* Hull::makeEdge(Vertex* from)
{
  edges.push_back(std::make_unique<Edge>());
  edges.back()->origin = from;
  return edges.back().get();
}

Edge* Hull::makeEdgePair(Vertex* from, Vertex* to)
{
  Edge* e = makeEdge(from);
  Edge* t = makeEdge(to);
  e->twin = t;
  t->twin = e;
  return e;
}

Face* Hull::makeFace(Vertex* a, Vertex* b, Vertex* c)
{
  faces.push_back(std::make_unique<Face>());
  Face* f = faces.back().get();
  f->a = a;
  f->b = b;
  f->c = c;
  // Corners counter-clockwise seen from outside give an outward normal: a (1,0,0), b (0,1,0), c
  // (0,0,0) give (0,0,1). Corners on one line give a zero normal, and sees then reports a tie and
  // answers false.
  const Vector3<> n = cross(position(a) - position(c), position(b) - position(c));
  const double length = n.abs();
  f->normal = length > 0.0 ? n / length : n;
  return f;
}

Conflict* Hull::addConflict(Vertex* vertex, Face* face)
{
  conflicts.push_back(std::make_unique<Conflict>());
  Conflict* c = conflicts.back().get();
  c->vertex = vertex;
  c->face = face;
  c->nextInVertex = vertex->conflicts;
  if(vertex->conflicts)
    vertex->conflicts->prevInVertex = c;
  vertex->conflicts = c;
  c->nextInFace = face->conflicts;
  if(face->conflicts)
    face->conflicts->prevInFace = c;
  face->conflicts = c;
  return c;
}

// Only unlinks; the object stays owned by the Hull until clear. A second call on the same conflict
// changes nothing, since its links are null and no list starts with it.
void Hull::removeConflict(Conflict* c)
{
  if(c->prevInVertex)
    c->prevInVertex->nextInVertex = c->nextInVertex;
  else if(c->vertex->conflicts == c)
    c->vertex->conflicts = c->nextInVertex;
  if(c->nextInVertex)
    c->nextInVertex->prevInVertex = c->prevInVertex;
  if(c->prevInFace)
    c->prevInFace->nextInFace = c->nextInFace;
  else if(c->face->conflicts == c)
    c->face->conflicts = c->nextInFace;
  if(c->nextInFace)
    c->nextInFace->prevInFace = c->prevInFace;
  c->prevInVertex = c->nextInVertex = c->prevInFace = c->nextInFace = nullptr;
}

void Hull::addConflictsFrom(Face* face, Conflict* list, Vertex* v)
{
  for(Conflict* c = list; c; c = c->nextInFace)
  {
    Vertex* w = c->vertex;
    // A point may stand in the lists of both old faces. addConflict puts new entries at the head,
    // so looking there is enough to find one just made for this face.
    if(w == v || (w->conflicts && w->conflicts->face == face))
      continue;
    if(sees(*w->point, *face))
      addConflict(w, face);
  }
}

void Hull::build(std::vector<const Point*>& points)
{
  for(std::size_t i = 1; i < points.size(); ++i)
    std::swap(points[i], points[static_cast<std::size_t>(std::rand()) % (i + 1)]);
  if(points.size() < 3)
    return; // no hull: the caller must pass at least three points
  for(const Point* p : points)
    addVertex(p);
  Vertex* p = vertices[0].get();
  Vertex* q = vertices[1].get();
  Vertex* r = vertices[2].get();
  // The same corners in opposite order give opposite normals, so a point clearly off their plane
  // sees exactly one of the two faces.
  Face* a = makeFace(p, q, r);
  Face* b = makeFace(p, r, q);
  Edge* pq = makeEdgePair(p, q);
  Edge* qr = makeEdgePair(q, r);
  Edge* rp = makeEdgePair(r, p);
  for(Edge* e : {pq, qr, rp})
  {
    e->face = a;
    e->twin->face = b;
    a->edge = e;
    b->edge = e->twin;
    e->origin->edge = e;
  }
  pq->next = qr;
  qr->next = rp;
  rp->next = pq;
  rp->twin->next = qr->twin; // p -> r -> q -> p
  qr->twin->next = pq->twin;
  pq->twin->next = rp->twin;
  for(std::size_t i = 3; i < vertices.size(); ++i)
  {
    Vertex* v = vertices[i].get();
    if(sees(*v->point, *a))
      addConflict(v, a);
    if(sees(*v->point, *b))
      addConflict(v, b);
  }
  for(std::size_t i = 3; i < vertices.size(); ++i)
    insertVertex(vertices[i].get());
}

void Hull::insertVertex(Vertex* v)
{
  if(!v->conflicts)
    return; // inside the hull
  for(Conflict* c = v->conflicts; c; c = c->nextInVertex)
    c->face->removed = true;
  Edge* h0 = nullptr;
  // A horizon half-edge belongs to a removed face and its twin to a surviving one. Storing it at
  // its origin lets the walk below step from each to the next. This must finish before next is
  // rewired, as it follows the old links.
  for(Conflict* c = v->conflicts; c; c = c->nextInVertex)
  {
    Edge* e = c->face->edge;
    for(int i = 0; i < 3 && e; ++i, e = e->next)
      if(e->face->removed && !e->twin->face->removed)
      {
        e->origin->edge = e;
        h0 = e;
      }
  }
  if(!h0)
    return;

  std::vector<Edge*> horizon;
  Edge* s = h0;
  do
  {
    horizon.push_back(s);
    s->next = makeEdgePair(s->twin->origin, v);
    s = s->twin->origin->edge;
  } while(s && s != h0 && horizon.size() <= edges.size());
  v->edge = h0->next->twin;
  for(std::size_t i = 0; i < horizon.size(); ++i)
  {
    // The new triangle runs along e, then e->next to v, then back by the twin made for the horizon
    // edge before e; for i = 0 of 3 that is index 2.
    Edge* p = horizon[(i + horizon.size() - 1) % horizon.size()];
    Edge* e = horizon[i];
    p->next->twin->next = e;
    e->next->next = p->next->twin;
  }
  for(Edge* e : horizon)
  {
    Face* f = makeFace(e->origin, e->twin->origin, v);
    f->edge = e;
    // A point that sees the new face must have seen one of the two old faces at e, so only their
    // lists are searched.
    addConflictsFrom(f, e->face->conflicts, v);
    addConflictsFrom(f, e->twin->face->conflicts, v);
    e->next->face = f;
    e->next->next->face = f;
  }
  // Runs after all new faces are made: one removed face may hold several horizon edges, and its
  // conflict list is read for each.
  for(Edge* e : horizon)
  {
    while(Conflict* c = e->face->conflicts)
      removeConflict(c);
    e->face = e->next->face;
  }
}
} // namespace Hull3d
