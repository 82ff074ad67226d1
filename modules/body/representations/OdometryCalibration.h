#pragma once

#include "framework/Representation.h"

// Per-robot odometry correction: weight of the translation along the major
// walking direction.
REPRESENTATION(OdometryCalibration,
  (double, majorDirTransWeight, 0.))
END_REPRESENTATION
