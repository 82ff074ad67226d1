/*
 * Rescales the solved angles of one arm in place, and looks up a calibrated limit for the
 * shoulder.
 */
#include "modules/motion/ArmJointConversion.h"

#include "modules/body/representations/JointCalibration.h"

const float ArmJointConversion::signs[2][4] = {{1.f, 1.f, 1.f, 1.f}, {1.f, -1.f, -1.f, -1.f}};

void ArmJointConversion::toBody(JointValues& joints, int firstJoint, const JointCalibration* calibration)
{
  const float* armSigns = signs[firstJoint == 2 ? 0 : 1];
  for(int i = 0; i < 4; ++i)
  {
    JointValue& joint = joints[firstJoint + i];
    // Skipped before scaling because ArmKeyFrame::solve compares with the same exact value
    // afterwards; a changed sign would defeat that test.
    if(joint.angle == notRequested)
      continue;
    const float factor = calibration ? calibration->joints[firstJoint + i].factor : 1.f;
    joint.angle *= factor * armSigns[i];
  }
}

float ArmJointConversion::shoulderMinimum(const JointCalibration& calibration, int firstJoint)
{
  return calibration.joints[firstJoint + 1].minAngle;
}
