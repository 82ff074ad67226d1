#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** An arm motion laid over the blend; an entry whose angle is 1000 is not requested. */
REPRESENTATION_OF(ArmMotionOutput, MotionOutput)
  static constexpr float notRequested = 1000.f;
END_REPRESENTATION
