#pragma once

// The simulated robot (type 0) as the tests see it: the body
// dimensions (mm) and joint limits of the shipped configuration.

#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"

/** Dimensions of the simulated robot, as config/RobotDimensions.cfg holds them. */
RobotDimensions simulatedDimensions();

/** Limits of the simulated robot's joints (rad), factors 1, offsets 0. */
JointCalibration simulatedCalibration();

/** The joint stops of the simulated robot in degrees, by JointId. */
extern const double simulatedMinDegrees[22];
extern const double simulatedMaxDegrees[22];
