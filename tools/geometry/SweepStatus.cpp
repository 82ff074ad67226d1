/*
 * Keeps the segments met by the sweep line in left-to-right order, in a splay tree threaded with
 * in-order neighbours. Insertion compares segments; later lookups go from a segment to its node
 * and along the threads. Rotations leave the order, and so the threads, unchanged, but they don't
 * touch root, which the callers set after a splay.
 */
#include "tools/geometry/SweepStatus.h"

#include "tools/geometry/Edge.h"
#include "tools/geometry/Segment.h"

namespace
{
/** Rotates x above its parent. */
void rotateUp(StatusNode* x)
{
  StatusNode* p = x->parent;
  StatusNode* g = p->parent;
  if(p->left == x)
  {
    // x's inner subtree lies between x and p in order, so it passes to p.
    p->left = x->right;
    if(x->right)
      x->right->parent = p;
    x->right = p;
  }
  else
  {
    p->right = x->left;
    if(x->left)
      x->left->parent = p;
    x->left = p;
  }
  p->parent = x;
  x->parent = g;
  if(g)
  {
    if(g->left == p)
      g->left = x;
    else
      g->right = x;
  }
}
} // namespace

void splay(StatusNode* node)
{
  while(node->parent)
  {
    StatusNode* p = node->parent;
    StatusNode* g = p->parent;
    if(!g)
      rotateUp(node); // zig
    else if((g->left == p) == (p->left == node))
    {
      // Turning the parent first is what shortens a straight path; turning node twice would lift
      // little but node itself.
      rotateUp(p); // zig-zig
      rotateUp(node);
    }
    else
    {
      rotateUp(node); // zig-zag
      rotateUp(node);
    }
  }
}

StatusNode* statusInsert(StatusNode*& root, Segment* segment)
{
  StatusNode* node = new StatusNode;
  node->segment = segment;
  StatusNode* parent = nullptr;
  bool toRight = false;
  for(StatusNode* at = root; at;)
  {
    parent = at;
    // Segments that compare equal go left.
    toRight = compareSegments(*segment, *at->segment) > 0;
    at = toRight ? at->right : at->left;
  }
  node->parent = parent;
  if(!parent)
    root = node;
  else if(toRight)
  {
    parent->right = node;
    // A new leaf sits directly beside its parent in order: inserting B right of A, when C follows
    // A, gives the threads A, B, C.
    node->leftNeighbor = parent;
    node->rightNeighbor = parent->rightNeighbor;
  }
  else
  {
    parent->left = node;
    node->rightNeighbor = parent;
    node->leftNeighbor = parent->leftNeighbor;
  }
  if(node->leftNeighbor)
    node->leftNeighbor->rightNeighbor = node;
  if(node->rightNeighbor)
    node->rightNeighbor->leftNeighbor = node;
  segment->node = node;
  splay(node);
  root = node;
  return node;
}

void statusRemove(StatusNode*& root, Segment* segment)
{
  StatusNode* node = segment->node;
  if(!node)
    return;
  splay(node);
  StatusNode* left = node->left;
  StatusNode* right = node->right;
  if(left)
    left->parent = nullptr;
  if(right)
    right->parent = nullptr;
  if(!left)
    root = right;
  else if(!right)
    root = left;
  else
  {
    // The largest node of the left subtree has no right child once at its top.
    StatusNode* top = node->leftNeighbor;
    splay(top);
    top->right = right;
    right->parent = top;
    root = top;
  }
  if(node->leftNeighbor)
    node->leftNeighbor->rightNeighbor = node->rightNeighbor;
  if(node->rightNeighbor)
    node->rightNeighbor->leftNeighbor = node->leftNeighbor;
  delete node;
  segment->node = nullptr;
}

void statusDestroy(StatusNode*& root)
{
  if(!root)
    return;
  statusDestroy(root->left);
  statusDestroy(root->right);
  // Sweeps hand nodes from one segment to another, so the pointer is cleared only if it still
  // refers to this node.
  if(root->segment && root->segment->node == root)
    root->segment->node = nullptr;
  delete root;
  root = nullptr;
}

Segment* leftNeighbor(const Segment* segment)
{
  if(!segment || !segment->node || !segment->node->leftNeighbor)
    return nullptr;
  return segment->node->leftNeighbor->segment;
}

Segment* rightNeighbor(const Segment* segment)
{
  if(!segment || !segment->node || !segment->node->rightNeighbor)
    return nullptr;
  return segment->node->rightNeighbor->segment;
}
