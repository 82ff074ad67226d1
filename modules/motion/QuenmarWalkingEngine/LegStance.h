#pragma once

#include "math/Pose3D.h"
#include "math/Vector3.h"

// A posture of both legs (mm). Each leg has an origin on the ground (x
// forward, y left, z up); in a stance the support foot lies half the stand
// foot distance beside its own origin, so both origins coincide midway between
// the feet while standing, and the swinging leg's origin travels with the step.
struct LegStance
{
  Pose3D leftFootPose;       // sole of the left foot relative to the left origin
  Pose3D rightFootPose;      // sole of the right foot relative to the right origin
  Vector3<> leftComPosition;  // centre of mass relative to the left origin
  Vector3<> rightComPosition; // centre of mass relative to the right origin
};
