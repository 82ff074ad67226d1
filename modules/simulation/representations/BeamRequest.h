#pragma once

#include "framework/Representation.h"
#include "math/Pose2D.h"

/** Placement of the robot by the simulator: field pose in the team frame (m, rad). */
REPRESENTATION(BeamRequest,
  (bool, active, false),
  (Pose2D, pose, Pose2D()))
END_REPRESENTATION
