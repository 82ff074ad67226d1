#pragma once

#include "framework/Representation.h"
#include "tools/RobotModel/RobotModel.h"

// Joint and body-part poses in the torso frame, centre of mass and masses, from
// the measured joint angles. Modules that evaluate other angle sets keep their
// own RobotModel set up like this one (setupLike), sharing its tree.
REPRESENTATION_BASE(FKModel)
class FKModel : public FKModelBase, public RobotModel
{
public:
  // Member-wise, so that a copy in another process or program carries the
  // poses themselves rather than the addresses of the pose arrays.
  void serialize(InStream* in, OutStream* out) override { serializeModel(in, out); }
};
