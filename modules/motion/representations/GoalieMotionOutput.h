#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** The goalie motion (slot 17). */
REPRESENTATION_WITH_BASE(GoalieMotionOutput, MotionOutput,
  (bool, finished, false)) // the motion has run to its end; the selector lets go of it
END_REPRESENTATION
