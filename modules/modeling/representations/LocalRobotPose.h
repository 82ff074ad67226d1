#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/RobotPoseData.h"

// This robot's own pose estimate, without team information.
REPRESENTATION_OF(LocalRobotPose, RobotPoseData)
END_REPRESENTATION
