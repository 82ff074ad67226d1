#pragma once

#include "framework/JointValues.h"
#include "framework/Representation.h"

/**
 * The joint command sent to the simulator: the speed of each entry is the
 * commanded joint speed (rad/s); angles, hardness and the integers are those
 * of the joint request it was made from.
 */
REPRESENTATION(JointRequestWithSpeeds,
  (JointValues, joints, JointValues()))
END_REPRESENTATION
