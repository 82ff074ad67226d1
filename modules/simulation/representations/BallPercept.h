#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"

// The ball relative to the robot, in the ground frame of TorsoPose (origin
// between the feet, x forward, y to the left, z up; m).
REPRESENTATION(BallPercept,
  (double, confidence, 0.),       // 1 when seen in this cycle, else 0
  (bool, updated, false),         // seen in this cycle's server message
  (Vector3<>, pos, Vector3<>()))  // ball centre; kept from the last sighting
END_REPRESENTATION
