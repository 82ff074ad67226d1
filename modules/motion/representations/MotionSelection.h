#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionId.h"

REPRESENTATION_BASE(MotionSelection)

/**
 * The motion slot being faded in and the share of every slot in the blend
 * (each 0..1, summing to 1 after every update of the motion selector).
 */
class MotionSelection : public MotionSelectionBase
{
public:
  int target = MotionId::WALK;
  float ratios[MotionId::MOTION_COUNT] = {};

  // Only the target and the ratios of DEAD, STAND, WALK and SPECIAL_ACTION
  // travel; a received copy keeps its other ratios.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "target", target);
    streamMember(in, out, "DEAD", ratios[MotionId::DEAD]);
    streamMember(in, out, "STAND", ratios[MotionId::STAND]);
    streamMember(in, out, "WALK", ratios[MotionId::WALK]);
    streamMember(in, out, "SPECIAL_ACTION", ratios[MotionId::SPECIAL_ACTION]);
  }
};
