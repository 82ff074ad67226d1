#pragma once

#include "framework/Representation.h"

// Whether the robot stands on the ground. True until the detector's first update.
REPRESENTATION(GroundContactState,
  (bool, contact, true))
END_REPRESENTATION
