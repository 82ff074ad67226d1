#pragma once

#include "framework/Representation.h"
#include "math/Pose2D.h"

// The robot's movement accumulated since start (m, rad); the rotation is summed
// and never wrapped.
REPRESENTATION(Odometry,
  (Pose2D, pose, Pose2D()))
END_REPRESENTATION
