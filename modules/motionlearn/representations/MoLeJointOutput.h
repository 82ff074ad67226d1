#pragma once

#include <string>

#include "framework/JointValues.h"
#include "framework/Representation.h"

// The joint command of the motion-learning mapping; mappingName ("direct", ...)
// names the log and result files.
REPRESENTATION(MoLeJointOutput,
  (bool, active, false),
  (JointValues, joints),
  (bool, useSpeeds, false),
  (bool, abortTrial, false),
  (std::string, mappingName))
END_REPRESENTATION
