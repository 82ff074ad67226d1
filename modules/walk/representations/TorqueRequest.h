#pragma once

#include "framework/Representation.h"

using JointTorques = double[22];

/** One value per joint in JointId order; nothing reads it. */
REPRESENTATION(TorqueRequest,
  (JointTorques, torques))
END_REPRESENTATION
