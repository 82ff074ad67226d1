#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

/** The keyframe special action being played (joint angles in rad, full hardness). */
REPRESENTATION_WITH_BASE(SpecialActionsOutput, MotionOutput,
  (int, executedSpecialAction, 0)) // SpecialActionId of the action being played
END_REPRESENTATION
