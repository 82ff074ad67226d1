#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** A joint-speed kick: the joints carry commanded speeds (rad/s), angles 0 and hardness 0. */
REPRESENTATION_OF(KickMotionOutput, MotionOutput)
END_REPRESENTATION
