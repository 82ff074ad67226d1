#pragma once

#include <string>

#include "framework/Representation.h"

/** Which loaded arm motion to play; arrives from another program, no module here provides it. */
REPRESENTATION(ArmMotionRequest,
  (bool, active, false),
  (std::string, motion, ""))
END_REPRESENTATION
