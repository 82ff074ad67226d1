#pragma once

#include <string>
#include <vector>

#include "framework/Representation.h"
#include "modules/motionlearn/representations/MotionFrame.h"

// The recorded motion to imitate, resampled to the reader's time step: frame
// i belongs to i time steps after the start. seedFrames: the companion
// "<fileName>.seed", empty without one.
REPRESENTATION(MoLeAngleInput,
  (std::string, fileName),
  (std::vector<MotionFrame>, frames),
  (std::vector<MotionFrame>, seedFrames))
END_REPRESENTATION
