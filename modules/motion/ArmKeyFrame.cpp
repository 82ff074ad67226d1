#include "modules/motion/ArmKeyFrame.h"

#include <cstdio>

#include "math/RotationMatrix.h"
#include "modules/motion/ArmJointConversion.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "tools/QuenmarIK/QuenmarIK.h"
#include "framework/Logging.h"

namespace
{
constexpr float extraHardness = 0.3f;
} // namespace

ArmKeyFrame ArmKeyFrame::interpolate(const ArmKeyFrame& a, const ArmKeyFrame& b, double x)
{
  ArmKeyFrame result = a;
  result.position = a.position + (b.position - a.position) * x;
  result.rotation = a.rotation + (b.rotation - a.rotation) * x;
  for(int i = 0; i < 2; ++i)
    result.extra[i] = a.extra[i] + (b.extra[i] - a.extra[i]) * x;
  return result;
}

bool ArmKeyFrame::solve(JointValues& joints, const RobotDimensions& dimensions,
                        const JointCalibration& calibration) const
{
  const double side = arm == left ? 1.0 : -1.0;
  const RotationMatrix handRotation = RotationMatrix::fromRollPitchYaw(rotation.x, rotation.y, rotation.z);
  // The elbow is kept away from the hand's outward axis.
  Vector3<> hint = handRotation * Vector3<>(0.0, -side, 0.0);

  // File positions count z from hipOffsetZ above the torso origin; the solver
  // wants the hand relative to the shoulder.
  Vector3<> hand(position.x - dimensions.armOffset.x, position.y - side * dimensions.armOffset.y,
                 position.z + dimensions.hipOffsetZ - dimensions.armOffset.z);
  // Slightly inside full reach, so that the elbow circle does not degenerate.
  const double reach = 0.9999 * (dimensions.upperArmLength + dimensions.lowerArmLength);
  if(hand.abs() >= reach)
    hand.normalize(reach);

  // The right arm is solved as the mirror image of a left arm.
  hand.y *= side;
  hint.y *= side;

  Vector3<> elbow;
  if(!QuenmarIK::calcElbowPosForHandPos(hand, hint, elbow, dimensions,
                                           ArmJointConversion::shoulderMinimum(calibration, firstJoint())))
  {
    logging::info("IKArmMotion: arm pose not reachable\n");
    return false;
  }
  const int first = firstJoint();
  QuenmarIK::calcJointsForElbowPos(elbow, hand, joints, first, dimensions);
  ArmJointConversion::toBody(joints, first, &calibration);
  for(int i = first; i < first + 4; ++i)
    if(joints[i].angle != ArmJointConversion::notRequested)
      joints[i].hardness = 1.f;

  const int firstExtra = arm == left ? 22 : 24;
  for(int i = 0; i < 2; ++i)
  {
    joints[firstExtra + i].angle = static_cast<float>(extra[i]);
    joints[firstExtra + i].hardness = extraHardness;
  }
  return true;
}
