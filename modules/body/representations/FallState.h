#pragma once

#include "framework/Representation.h"

// Posture codes; the numbers are stored, serialised and compared elsewhere.
enum class FallOrientation : int
{
  upright = 0,
  tiltedBackwards = 1,
  fallenBackwards = 2,
  tiltedForwards = 3,
  fallenForwards = 4,
  tiltedSideways = 5,
  fallenSideways = 6,
  crouching = 7,
  undefined = 8,
};

REPRESENTATION(FallState,
  (bool, fallen, false),  // set for the tilted and fallen codes 1 to 6
  (FallOrientation, orientation, FallOrientation::upright))
END_REPRESENTATION
