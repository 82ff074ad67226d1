#pragma once

namespace RRT
{
class Node;

/**
 * A node of the 2-d tree over the search tree's nodes. The splitting axis
 * alternates with depth: x at even depth (the root), y at odd depth.
 */
class KdNode
{
public:
  Node* node = nullptr;
  KdNode* left = nullptr;  // points whose coordinate on the axis is smaller
  KdNode* right = nullptr; // points whose coordinate is greater or equal
};
} // namespace RRT
