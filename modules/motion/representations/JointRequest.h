#pragma once

#include "framework/JointValues.h"
#include "framework/Representation.h"

/**
 * The cycle's final joint command (angles in rad, speeds in rad/s, hardness
 * 0..1). With `speedsGiven` set the speeds in `joints` are sent as they are;
 * otherwise joint speed control computes them from the angles.
 */
REPRESENTATION(JointRequest,
  (JointValues, joints, JointValues()),
  (bool, speedsGiven, false))
END_REPRESENTATION
