#pragma once

#include "framework/Streamable.h"
#include "math/Vector2.h"

// The ball: relative positions in the robot frame (x along the robot's heading,
// y to its left), absolute ones in field coordinates of the own team; m, m/s.
STREAMABLE_DATA(BallPosData,
  (Vector2<>, relativePos), // m, robot frame
  (Vector2<>, absPos),      // m, field coordinates
  (double, confidence, 0.0),
  (Vector2<>, position),    // m, robot frame: position part of the filter state
  (Vector2<>, velocity))    // m/s, robot frame (field coordinates in WorldBallPos)
END_STREAMABLE_DATA
