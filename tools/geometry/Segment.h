#pragma once

#include <memory>
#include <set>
#include <vector>

#include "math/Vector2.h"

class Edge;
class Vertex;
struct StatusNode;

/**
 * The plane sweeps' view of one edge: its endpoints ordered by height and the
 * unit left normal of the upward direction. Both half-edges of an edge share
 * it. Points are referenced, never copied; the crossing points a segment
 * creates belong to it.
 */
class Segment
{
public:
  /** Orders a and b by y; on a tie (reported) b becomes the lower end. */
  Segment(const Vector2<>* a, const Vector2<>* b);
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  const Vector2<>* lower = nullptr;
  const Vector2<>* upper = nullptr;
  Vector2<> normal;                // unit, left of lower -> upper
  StatusNode* node = nullptr;      // the sweep-status node holding it, null outside the status
  std::set<const Segment*> tested; // segments already tested against it for a crossing
  Vertex* helper = nullptr;        // monotone decomposition
  Edge* current = nullptr;         // overlay: the result half-edge growing along it
  Edge* source = nullptr;          // the upward half-edge it was made from, null for bare points
  std::vector<std::unique_ptr<Vector2<>>> createdPoints;
};
