#pragma once

#include "framework/Representation.h"
#include "modules/motion/representations/MotionOutput.h"

// The pendulum walking engine's current joint request in its own joint
// convention (before its output signs and the joint calibration), for other
// processes or programs; nothing in this program reads it. `active` stays false.
REPRESENTATION_OF(WalkingEngineStandOutput, MotionOutput)
END_REPRESENTATION
