#pragma once

#include "framework/Representation.h"

using JointCalibratorOffsets = double[22];

// Result of a joint calibrator running in another process or program; no
// module of this program provides it, it can only arrive by transfer. The
// configuration loader and the torso angle calibrator use it when present.
REPRESENTATION(JointCalibratorOutput,
  (bool, offsetsValid, false),         // the offsets below may be applied
  (bool, torsoAnglesCalibrated, false),
  (JointCalibratorOffsets, offsets))   // rad, JointId order
END_REPRESENTATION
