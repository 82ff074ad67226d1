#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/RobotPoseData.h"

// This robot's own pose as its teammates' messages echo it back. Confidence
// stays negative until the own pose has been heard once, then 0.
REPRESENTATION_OF(TeamRobotPose, RobotPoseData)
END_REPRESENTATION
