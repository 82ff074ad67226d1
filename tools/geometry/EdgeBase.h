#pragma once

#include "math/Vector2.h"

/**
 * What the triangle path searches need of a half-edge, whatever structure it
 * belongs to (a planar subdivision, a Voronoi diagram, a 3-D hull): the next
 * half-edge around its triangle, the half-edge across it, and its start point.
 */
class EdgeBase
{
public:
  virtual ~EdgeBase() = default;

  /** The next half-edge along the boundary of this half-edge's face. */
  virtual EdgeBase* getNext() const = 0;
  /** The half-edge across this edge that a path may enter, or null when the far side is not searchable. */
  virtual EdgeBase* getNeighbor() const = 0;
  /** The 2-D point at which this half-edge starts (field metres where the callers use it). */
  virtual const Vector2<>* getOrigin() const = 0;

  bool visited = false; // set by the breadth-first graph search only
};
