#pragma once

#include "framework/Representation.h"

// Geometry of the camera images: fields of view and camera tilts in rad,
// focal length and principal point in pixels.
REPRESENTATION(CameraInfo,
  (bool, loaded, false),
  (double, dfov, 0.),  // diagonal
  (double, hfov, 0.),
  (double, vfov, 0.),
  (double, focalLength, 0.),
  (double, upperCameraAngleY, 0.),
  (double, lowerCameraAngleY, 0.),
  (int, imageWidth, 0),
  (int, imageHeight, 0),
  (double, principalPointX, 0.),
  (double, principalPointY, 0.))
END_REPRESENTATION
