/*
 * Stores a keyframe's file-order angles under their joint ids and looks them up again.
 */
#include "modules/motion/SpecialActionState.h"

void SpecialActionState::setJoints(const float (&angles)[numOfFileAngles])
{
  joints[0] = 0.f;
  joints[1] = 0.f;
  for(int i = 0; i < 12; ++i) // both legs
    joints[10 + i] = angles[i];
  for(int i = 0; i < 8; ++i) // both arms
    joints[2 + i] = angles[12 + i];
}

float SpecialActionState::getJoint(int joint) const
{
  // Unlike operator[], find inserts nothing for a missing joint.
  const auto entry = joints.find(joint);
  return entry == joints.end() ? 0.f : entry->second;
}
