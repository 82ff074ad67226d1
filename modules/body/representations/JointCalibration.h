#pragma once

#include "framework/Representation.h"

// Limits, offsets and factors of the 22 joints (rad), indexed by JointId.
struct JointCalibrationJoint
{
  float minAngle;
  float maxAngle;
  float offset;  // 0 after loading
  float factor;  // 1 after loading; angles are multiplied by it
};

using JointCalibrationJoints = JointCalibrationJoint[22];
using JointCalibrationAngles = double[22];

REPRESENTATION(JointCalibration,
  (bool, loaded, false),                // true once the configuration was read
  (JointCalibrationJoints, joints),
  (JointCalibrationAngles, minAngles),  // the records' minimum angles, widened
  (JointCalibrationAngles, maxAngles))
  using Joint = JointCalibrationJoint;
END_REPRESENTATION
