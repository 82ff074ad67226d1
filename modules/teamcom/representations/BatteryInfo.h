#pragma once

#include "framework/Representation.h"

// The robot's battery; no module of this program provides it, it arrives from
// another process or program.
REPRESENTATION(BatteryInfo,
  (bool, acpower, false),  // external power connected
  (bool, charging, false),
  (float, current, 0.f),   // A
  (float, charge, 0.f))    // 0..1
END_REPRESENTATION
