/*
 * Links a part into its parent on construction and frees the subtree recursively; a part does not
 * unregister from its parent when destroyed, so delete the tree from its root.
 */
#include "tools/RobotModel/BodyPart.h"

#include <cstring>

BodyPart::BodyPart(int index, const char* name, BodyPart* parent, const Vector3<>& translation,
                   const Vector3<>& anchor, double mass, double sizeX, double sizeY, double sizeZ,
                   const Vector3<>& axis, int shape)
  : index(index), translation(translation), mass(mass), anchor(anchor), axis(axis),
    parent(parent), shape(shape), sizeX(sizeX), sizeY(sizeY), sizeZ(sizeZ)
{
  std::strncpy(this->name, name ? name : "", maxNameLength);
  // strncpy writes no terminator when the name fills all 15 characters.
  this->name[maxNameLength] = '\0';
  if(parent)
    parent->children.push_back(this);
}

BodyPart::~BodyPart()
{
  for(BodyPart* child : children)
    delete child;
}
