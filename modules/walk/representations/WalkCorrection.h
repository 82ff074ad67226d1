#pragma once

#include "framework/Representation.h"

// Corrections of the walk's rotation, proportional to the forward speed.
REPRESENTATION(WalkCorrection,
  (double, rotationCorrection, 0.),         // rad/s, added to the walk command's rotation speed
  (double, odometryRotationCorrection, 0.)) // odometry steps lose a hundredth of it
END_REPRESENTATION
