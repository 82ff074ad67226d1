#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** The stand motion after standing up (slot 16). */
REPRESENTATION_WITH_BASE(StandMotionOutput, MotionOutput,
  (bool, finished, false)) // the motion has run to its end; the selector lets go of it
END_REPRESENTATION
