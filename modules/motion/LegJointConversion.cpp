#include "modules/motion/LegJointConversion.h"

#include "modules/body/representations/JointCalibration.h"

namespace
{
// atan2(-5, 120): the direction of the body's thigh, hip to knee, against the
// straight-down thigh of the chain (rad).
constexpr float thighAngle = -0.0416425f;
} // namespace

const float LegJointConversion::signs[numLegJoints] = {
  1.f, -1.f, -1.f, -1.f, -1.f, -1.f, // left:  yaw-pitch, roll, hip pitch, knee, ankle pitch, ankle roll
  1.f, 1.f, -1.f, -1.f, -1.f, 1.f};  // right

const float LegJointConversion::zeroOffsets[numLegJoints] = {
  0.f, 0.f, thighAngle, -thighAngle, 0.f, 0.f,
  0.f, 0.f, thighAngle, -thighAngle, 0.f, 0.f};

void LegJointConversion::toBody(JointValues& joints, const JointCalibration* calibration)
{
  for(int i = 0; i < numLegJoints; ++i)
  {
    const int joint = firstLegJoint + i;
    const float factor = calibration ? calibration->joints[joint].factor : 1.f;
    joints[joint].angle = factor * (signs[i] * joints[joint].angle + zeroOffsets[i]);
  }
}
