#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** The measured joint angles with hardness 0: a blend toward it relaxes the body. */
REPRESENTATION_OF(DeadMotionOutput, MotionOutput)
END_REPRESENTATION
