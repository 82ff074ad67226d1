#pragma once

#include "framework/Representation.h"

// How closely the robot follows the recorded frame this cycle: jointError the
// mean squared angle difference of the valid joints (rad^2), torsoError the
// square of the largest torso-axis angle (rad^2).
REPRESENTATION(MoLePerformance,
  (bool, valid, false),
  (double, error, 0.0),
  (double, jointError, 0.0),
  (double, torsoError, 0.0))
END_REPRESENTATION
