#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** The keyframe kick (slot 3 for both feet). */
REPRESENTATION_WITH_BASE(Kick2Output, MotionOutput,
  (bool, finished, false)) // the motion has run to its end; the selector lets go of it
END_REPRESENTATION
