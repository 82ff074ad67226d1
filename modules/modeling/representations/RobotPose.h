#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/RobotPoseData.h"

// The pose behaviour, skills and path planning use (may include team information).
REPRESENTATION_OF(RobotPose, RobotPoseData)
END_REPRESENTATION
