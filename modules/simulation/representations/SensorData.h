#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"

// Torso inertial sensors in robot axes (x forward, y left, z up).
REPRESENTATION(SensorData,
  (Vector3<>, acc),   // m/s^2
  (Vector3<>, gyro))  // rad/s
END_REPRESENTATION
