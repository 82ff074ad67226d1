#pragma once

#include <memory>
#include <vector>

#include "tools/geometry/EdgeBase.h"
#include "tools/geometry/Funnel.h"

/** One visit of a triangle by a path search. */
struct SearchNode
{
  SearchNode* parent = nullptr;
  EdgeBase* side = nullptr; // the half-edge by which the triangle was entered
  double cost = 0.0;        // path length so far (m), centroid to centroid
  double estimate = 0.0;    // straight-line distance from the triangle's centroid to the goal (m)

  double total() const { return cost + estimate; }
};

namespace geometry
{
/** Distance of p from the directed line a -> b; positive left of it. */
double signedDistance(const Vector2<>& a, const Vector2<>& b, const Vector2<>& p);
/** p strictly inside the counter-clockwise triangle a, b, c (a tie is reported and counts as outside). */
bool insideCounterClockwise(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c, const Vector2<>& p);
/** Mean of the triangle of e through getOrigin and getNext. */
Vector2<> triangleCentroid(const EdgeBase* e);
/** A new point within 1e-8 m of p. */
std::unique_ptr<Vector2<>> jitteredCopy(const Vector2<>& p);
/**
 * Appends the portal P, Q: heading towards positive x the lower point comes
 * first, otherwise the higher one.
 */
void appendPortal(const Vector2<>* p, const Vector2<>* q, std::vector<Portal>& portals, const Vector2<>& start,
                  const Vector2<>& goal);
} // namespace geometry
