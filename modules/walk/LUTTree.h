#pragma once

#include <cstdio>
#include <memory>

/**
 * A table of integer cells over an n-dimensional grid, stored as a binary
 * space-partition tree: every inner node halves one dimension of its box, a
 * leaf holds one value for its whole box. Sets split leaves and merge equal
 * siblings, so uniform regions cost one leaf. Saved and loaded as a pre-order
 * file: per node a leaf flag byte, then a leaf's int32 value (host order) or
 * the records of both children.
 */
class LUTTree
{
public:
  struct Node
  {
    union
    {
      int value;
      Node* children; // two nodes, lower half first; owned
    };
    bool isLeaf = true;

    Node() : value(0) {}
  };

  LUTTree();
  ~LUTTree();
  LUTTree(const LUTTree&) = delete;
  LUTTree& operator=(const LUTTree&) = delete;

  /** Clears the tree, rounds the sizes up to powers of two and prints the split order and depth. */
  void init(int numDims, const int* sizes);
  int get(const int* coordinates) const;
  void set(const int* coordinates, int value);
  /** Frees every node below the root; the root becomes a leaf of value 0. */
  void clear();
  /** Writes the tree; false (with a message) when the file cannot be written. */
  bool save(const char* path) const;
  /**
   * Clears the tree and reads it from the file when it exists. A file that
   * ends early or describes a tree deeper than this one's depth leaves the
   * tree empty, with a message naming the file.
   */
  bool load(const char* path);
  void printNumberOfNodes() const;

  int getNumberOfNodes() const { return numberOfNodes; }
  int getDepth() const { return depth; }
  int getSplitDimension(int level) const { return splitOrder[level]; }

private:
  static constexpr int maxDims = 8;

  Node root;
  int numDims = 0;
  int depth = 0;
  int numberOfNodes = 1;
  std::unique_ptr<int[]> sizes;
  std::unique_ptr<int[]> splitOrder;

  void freeChildren(Node& node);
  int setNode(Node& node, int level, const int* coordinates, int* lower, int* extent, int value);
  void saveNode(const Node& node, std::FILE* file) const;
  bool loadNode(Node& node, int level, std::FILE* file);
};
