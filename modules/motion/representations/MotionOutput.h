#pragma once

#include "framework/JointValues.h"
#include "framework/Streamable.h"

/**
 * The common part of every motion generator's output: whether the output is
 * valid this cycle and the joints (rad, rad/s, hardness 0..1) it commands.
 * Outputs derive from it with REPRESENTATION_WITH_BASE / REPRESENTATION_OF.
 */
STREAMABLE_DATA(MotionOutput,
  (bool, active, false),
  (JointValues, joints, JointValues()))
END_STREAMABLE_DATA
