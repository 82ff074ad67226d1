#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** The built-in stand-up from the back: its joints carry speeds (rad/s), never angles. */
REPRESENTATION_OF(SpecialMotionsOutput, MotionOutput)
END_REPRESENTATION
