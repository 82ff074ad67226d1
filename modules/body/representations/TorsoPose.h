#pragma once

#include "framework/Representation.h"
#include "math/Pose3D.h"

// The torso over the ground: origin of the ground frame between the two foot
// origins, z up, x along the torso's heading; the rotation holds roll and pitch
// only. translation.z is the height above the lower foot's origin (m).
REPRESENTATION_BASE(TorsoPose)
class TorsoPose : public TorsoPoseBase, public Pose3D
{
public:
  bool valid = false;  // the robot had ground contact when the pose was computed
  Pose3D torsoOffset;  // this cycle's torso frame in the previous one; not serialised

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "translation", translation);
    streamMember(in, out, "rotation", rotation);
    streamMember(in, out, "valid", valid);
  }
};
