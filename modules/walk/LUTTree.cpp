/*
 * Stores grid cells in a binary tree whose boxes are halved in a fixed order of dimensions. init()
 * computes that order, and get() and set() follow it from the root, narrowing a box given by lower
 * and extent until they reach a leaf or a single cell. It therefore has to run before any other
 * access, and a saved file makes sense only with the sizes it was written with, because the file
 * does not contain them. numberOfNodes starts at 1 and changes by two with each split or merge.
 */
#include "modules/walk/LUTTree.h"

#include "framework/Controller.h"
#include "framework/Logging.h"

#include <cmath>
#include <cstdint>

LUTTree::LUTTree() = default;

LUTTree::~LUTTree()
{
  clear();
}

// Works bottom-up, since a Node has no destructor and deleting the array alone would leak the
// grandchildren.
void LUTTree::freeChildren(Node& node)
{
  if(node.isLeaf)
    return;
  freeChildren(node.children[0]);
  freeChildren(node.children[1]);
  delete[] node.children;
  node.isLeaf = true;
  node.value = 0;
}

void LUTTree::clear()
{
  freeChildren(root);
  // freeChildren() returns at once for a root that is a leaf, so its value has to be reset here.
  root.isLeaf = true;
  root.value = 0;
  numberOfNodes = 1;
}

void LUTTree::init(int dims, const int* requestedSizes)
{
  clear();
  numDims = dims < maxDims ? dims : maxDims;
  sizes = std::make_unique<int[]>(static_cast<std::size_t>(numDims));
  depth = 0;
  int working[maxDims];
  for(int i = 0; i < numDims; ++i)
  {
    // The exponent of the next power of two: a size of 5 gives ceil(2.32) = 3 and so 8 cells, a
    // size of 1 gives 0 and is never split.
    const int p = requestedSizes[i] > 1 ? static_cast<int>(std::ceil(std::log(requestedSizes[i]) / std::log(2.))) : 0;
    sizes[i] = 1 << p;
    working[i] = sizes[i];
    depth += p;
  }
  splitOrder = std::make_unique<int[]>(static_cast<std::size_t>(depth > 0 ? depth : 1));
  int j = -1;
  for(int k = 0; k < depth; ++k)
  {
    // Takes the dimensions in turn and skips those already down to one cell. Sizes 8 and 2 give
    // depth 4 and the order 0, 1, 0, 0. The search ends because depth counts exactly the halvings
    // still available.
    do
      j = (j + 1) % numDims;
    while(working[j] == 1);
    working[j] /= 2;
    splitOrder[k] = j;
  }
  logging::info("split order  ");
  for(int k = 0; k < depth; ++k)
    logging::info(" %d", splitOrder[k]);
  logging::info("\n");
  logging::info("node size: %ld  depth: %d\n", static_cast<long>(sizeof(Node)), depth);
}

// With sizes 8 and 2, cell (5, 1) goes to the upper half at 4, the upper half at 1, the lower half
// at 6 and the upper half at 5. A coordinate outside the grid is not rejected but ends in the
// nearest border cell.
int LUTTree::get(const int* coordinates) const
{
  int lower[maxDims], extent[maxDims];
  for(int d = 0; d < numDims; ++d)
  {
    lower[d] = 0;
    extent[d] = sizes[d];
  }
  const Node* node = &root;
  for(int k = 0; !node->isLeaf; ++k)
  {
    const int d = splitOrder[k];
    extent[d] >>= 1;
    const int mid = lower[d] + extent[d];
    if(coordinates[d] >= mid)
    {
      node = &node->children[1];
      lower[d] = mid;
    }
    else
      node = &node->children[0];
  }
  return node->value;
}

void LUTTree::set(const int* coordinates, int value)
{
  int lower[maxDims], extent[maxDims];
  for(int d = 0; d < numDims; ++d)
  {
    lower[d] = 0;
    extent[d] = sizes[d];
  }
  setNode(root, 0, coordinates, lower, extent, value);
}

// Returns the cell's previous value. With depth 4, changing one cell of a uniform tree splits four
// times, from 1 to 9 nodes; setting it back merges all of them again.
int LUTTree::setNode(Node& node, int level, const int* coordinates, int* lower, int* extent, int value)
{
  if(level >= depth)
  {
    const int old = node.value;
    node.value = value;
    return old;
  }
  const int d = splitOrder[level];
  extent[d] >>= 1;
  if(node.isLeaf)
  {
    // The whole box already has this value, so splitting it would gain nothing.
    if(node.value == value)
      return value;
    // value and children share storage, so the value is saved before the pointer overwrites it.
    const int old = node.value;
    node.children = new Node[2];
    node.children[0].value = old;
    node.children[1].value = old;
    node.isLeaf = false;
    numberOfNodes += 2;
  }
  int old;
  if(coordinates[d] >= lower[d] + extent[d])
  {
    lower[d] += extent[d];
    old = setNode(node.children[1], level + 1, coordinates, lower, extent, value);
  }
  else
    old = setNode(node.children[0], level + 1, coordinates, lower, extent, value);
  // Runs as the recursion unwinds, so one merge can make the next level up mergeable too. The
  // pointer is copied because writing node.value destroys it.
  Node* c = node.children;
  if(c[0].isLeaf && c[1].isLeaf && c[0].value == c[1].value)
  {
    delete[] c;
    node.isLeaf = true;
    node.value = value;
    numberOfNodes -= 2;
  }
  return old;
}

void LUTTree::saveNode(const Node& node, std::FILE* file) const
{
  const unsigned char flag = node.isLeaf ? 1 : 0;
  std::fwrite(&flag, 1, 1, file);
  if(node.isLeaf)
  {
    const std::int32_t value = node.value;
    std::fwrite(&value, sizeof(value), 1, file);
  }
  else
  {
    saveNode(node.children[0], file);
    saveNode(node.children[1], file);
  }
}

bool LUTTree::save(const char* path) const
{
  std::FILE* file = std::fopen(Controller::filePath(path).c_str(), "wb");
  if(!file)
  {
    logging::info("LUTTree: cannot write %s\n", path);
    return false;
  }
  saveNode(root, file);
  const bool ok = std::fclose(file) == 0;
  if(!ok)
    logging::info("LUTTree: cannot write %s\n", path);
  return ok;
}

// New nodes start as leaves of value 0, so a tree abandoned halfway is still well formed and
// load() can free it with clear().
bool LUTTree::loadNode(Node& node, int level, std::FILE* file)
{
  unsigned char flag;
  if(std::fread(&flag, 1, 1, file) != 1)
    return false;
  if(flag != 0)
  {
    std::int32_t value;
    if(std::fread(&value, sizeof(value), 1, file) != 1)
      return false;
    node.isLeaf = true;
    node.value = value;
    return true;
  }
  if(level >= depth) // an inner node below the deepest level: not a tree of this shape
    return false;
  node.children = new Node[2];
  node.isLeaf = false;
  numberOfNodes += 2;
  return loadNode(node.children[0], level + 1, file) && loadNode(node.children[1], level + 1, file);
}

bool LUTTree::load(const char* path)
{
  clear();
  std::FILE* file = std::fopen(Controller::filePath(path).c_str(), "rb");
  // A missing file gives no message; the tree is simply left empty.
  if(!file)
    return false;
  const bool ok = loadNode(root, 0, file);
  std::fclose(file);
  if(!ok)
  {
    clear();
    logging::info("LUTTree: %s is truncated or not a table of this size, starting empty\n", path);
  }
  return ok;
}

void LUTTree::printNumberOfNodes() const
{
  // 16 bytes is the size of a Node with 8-byte pointers: the union, the flag and padding.
  logging::info("numberOfNodes: %d   memory: %ld   \n", numberOfNodes, static_cast<long>(numberOfNodes) * 16L);
}
