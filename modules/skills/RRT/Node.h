#pragma once

#include "math/Vector2.h"

namespace RRT
{
/** A node of the search tree: a point (field coordinates, m) and the node it was grown from. */
class Node
{
public:
  Vector2<> point;
  Node* parent = nullptr; // null for the root and for a target node not yet reached
};
} // namespace RRT
