#pragma once

#include "math/Vector3.h"

#include <vector>

// One node of the kinematic tree of the robot body. A part owns its children;
// the root is owned by whoever built the tree. Lengths in m, masses in kg.
class BodyPart
{
public:
  // Longest name in use is 9 characters ("lowerarmL"); longer names are cut.
  static constexpr int maxNameLength = 15;

  int index;                          // joint moving this part against its parent, -1 for the root
  char name[maxNameLength + 1];
  Vector3<> translation;              // origin relative to the parent's origin, parent frame
  double mass;
  Vector3<> anchor;                   // joint position relative to this part's origin, own frame
  Vector3<> axis;                     // joint axis in the parent frame; need not be normalised
  std::vector<BodyPart*> children;    // owned, in construction order
  BodyPart* parent;                   // not owned, null for the root
  int shape;                          // geometry kind 0, 1 or 2 (informational only)
  double sizeX, sizeY, sizeZ;

  // Appends the new part to the parent's children; the parent owns it from then on.
  BodyPart(int index, const char* name, BodyPart* parent, const Vector3<>& translation,
           const Vector3<>& anchor, double mass, double sizeX, double sizeY, double sizeZ,
           const Vector3<>& axis, int shape);

  // Destroys the whole subtree.
  ~BodyPart();

  BodyPart(const BodyPart&) = delete;
  BodyPart& operator=(const BodyPart&) = delete;
};
