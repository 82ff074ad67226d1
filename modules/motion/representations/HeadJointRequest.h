#pragma once

#include "framework/JointValues.h"
#include "framework/Representation.h"

REPRESENTATION_BASE(HeadJointRequest)

/** The head joint command of head motion control; an angle of 1000 means the axis is not requested. */
class HeadJointRequest : public HeadJointRequestBase
{
public:
  static constexpr float notRequested = 1000.f;

  JointValue pan{notRequested, 0.f, 1.f, 0, 0};
  JointValue tilt{notRequested, 0.f, 1.f, 0, 0};

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "pan.angle", pan.angle);
    streamMember(in, out, "pan.hardness", pan.hardness);
    streamMember(in, out, "tilt.angle", tilt.angle);
    streamMember(in, out, "tilt.hardness", tilt.hardness);
  }
};
