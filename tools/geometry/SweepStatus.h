#pragma once

class Segment;

/**
 * Node of the sweep status: a splay tree over compareSegments whose in-order
 * neighbours are kept as threads, so a segment finds its neighbours without
 * a search.
 */
struct StatusNode
{
  Segment* segment = nullptr;
  StatusNode* parent = nullptr;
  StatusNode* left = nullptr;
  StatusNode* right = nullptr;
  StatusNode* leftNeighbor = nullptr;
  StatusNode* rightNeighbor = nullptr;
};

/** Inserts a segment that is not in the status; it becomes the root. */
StatusNode* statusInsert(StatusNode*& root, Segment* segment);
/** Removes a segment; nothing when it is not in the status. */
void statusRemove(StatusNode*& root, Segment* segment);
/** Moves the node to the top of its tree (bottom-up). */
void splay(StatusNode* node);
/** Frees every node of the tree and clears the segments' node fields. */
void statusDestroy(StatusNode*& root);

/** The neighbours of a segment in the status, or null. */
Segment* leftNeighbor(const Segment* segment);
Segment* rightNeighbor(const Segment* segment);
