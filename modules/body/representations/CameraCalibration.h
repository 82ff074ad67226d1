#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"

// Per-robot corrections of the camera and body tilt (rad) and the rotation
// from the upper to the lower camera (rotation vector, rad).
STREAMABLE_DATA(CameraCalibrationData,
  (float, cameraTiltCorrection, 0.f),
  (float, cameraRollCorrection, 0.f),
  (float, bodyTiltCorrection, 0.f),
  (float, bodyRollCorrection, 0.f),
  (Vector3<>, upper2lowerRotation))
END_STREAMABLE_DATA

REPRESENTATION_OF(CameraCalibration, CameraCalibrationData)
END_REPRESENTATION
