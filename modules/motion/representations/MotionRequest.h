#pragma once

#include "framework/Representation.h"
#include "math/Pose2D.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/WalkRequest.h"

REPRESENTATION_BASE(MotionRequest)

/**
 * The motion the skill layer asks for this cycle. Read by the motion
 * selector, every motion generator and the head motion.
 */
class MotionRequest : public MotionRequestBase
{
public:
  int motion = MotionId::DEAD;    // MotionId; values outside 0..17 can arrive over the network
  Pose2D walkRequest;             // plain walk speed: mm/s, rad/s
  WalkRequest complexWalkRequest; // the pendulum walking engine's full command
  int specialActionRequest = 0;   // the special action to play with motion SPECIAL_ACTION
  double kickSpeed = 0.0;         // speed factor of the speed kicks

  // The stream keys are part of the debug and transfer format.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "motionInt", motion);
    streamMember(in, out, "walkRequest", walkRequest);
    streamMember(in, out, "complexWalkRequest", complexWalkRequest);
    streamMember(in, out, "specialActionRequestInt", specialActionRequest);
    streamMember(in, out, "kickSpeed", kickSpeed);
  }
};
