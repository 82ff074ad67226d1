#pragma once

#include "framework/JointValues.h"
#include "framework/Representation.h"

// Measured joint angles (rad) in entries 0..21 (JointId order), and the toe
// joints of a robot with toes in entries 22 and 23 (ToeJointId); the other
// members of each entry and the other entries keep their defaults.
REPRESENTATION(JointData,
  (JointValues, joints))
END_REPRESENTATION
