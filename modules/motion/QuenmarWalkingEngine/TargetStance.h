#pragma once

#include "modules/motion/QuenmarWalkingEngine/LegStance.h"

// The stance to execute in a cycle: the legs and the upper-body angles (rad,
// in the engine's joint convention).
struct TargetStance : LegStance
{
  float headJointAngles[2] = {};     // pan, tilt
  float leftArmJointAngles[4] = {};  // laj1..laj4
  float rightArmJointAngles[4] = {}; // raj1..raj4
};
