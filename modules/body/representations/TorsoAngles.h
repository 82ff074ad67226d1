#pragma once

#include "framework/Representation.h"

// Tilt of the torso relative to the level frame below it (rad), in robot axes:
// the torso's up axis is Ry(angleY) * Rx(angleX) * (0, 0, 1), so angleY > 0
// leans forward and angleX > 0 leans towards -y.
REPRESENTATION(TorsoAngles,
  (double, angleX, 0.),      // roll
  (double, angleY, 0.),      // pitch
  (bool, calibrated, false))
END_REPRESENTATION
