#pragma once

#include "framework/JointValues.h"
#include "framework/Representation.h"

// Measured joint angles (rad) in entries 0..21 (JointId order); the other
// members of each entry and entries 22..25 keep their defaults.
REPRESENTATION(JointData,
  (JointValues, joints))
END_REPRESENTATION
