/*
 * Classifies the posture through a series of tests in which later ones overwrite earlier ones:
 * upright from the torso height, crouching from a level torso and the leg angles, then tilted or
 * fallen from the torso angles. If no test applies, the orientation is undefined. The previous
 * orientation and the time at which upright was last left carry over between cycles and delay the
 * return to upright.
 */
#include "modules/body/FallDetector.h"

#include <cmath>

namespace
{
  // Single-precision thresholds compared with the double angles (rad).
  constexpr float tiltedAngle = 0.8f;
  constexpr float fallenAngle = 1.2f;
  constexpr double levelAngle = 0.2;
  constexpr float crouchTolerance = 0.2f;
  constexpr double minUprightHeight = 0.28; // m of torso above the lower foot
  constexpr unsigned uprightHoldMs = 1000;  // a robot that stood up must be stable this long

  constexpr int firstLegJoint = 10;
  constexpr int lastLegJoint = 21;
  // Leg angles (rad) of the crouch, joints 10 to 21.
  constexpr float crouchPose[lastLegJoint - firstLegJoint + 1] = {
    -0.00440383f, -0.00831337f, -0.85f, 2.17113f, -1.20265f, -0.00354111f,
    -0.00440383f, 0.00174092f, -0.85f, 2.17649f, -1.20632f, -0.00542875f};
}

void FallDetector::update(FallState& fallState)
{
  const TorsoAngles& angles = *getTorsoAngles();
  const TorsoPose& torsoPose = *getTorsoPose();
  const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
  const JointValues& joints = getJointData()->joints;
  const JointCalibration* calibration = getJointCalibration();

  const double absX = std::abs(angles.angleX);
  const double absY = std::abs(angles.angleY);
  FallOrientation code = FallOrientation::undefined;

  // The unsigned difference stays correct when the millisecond counter wraps. If upright was left
  // at 5000, it can be reported again from 6001 on.
  if(now - lastLeftUpright > uprightHoldMs && torsoPose.valid && torsoPose.translation.z > minUprightHeight)
    code = FallOrientation::upright;

  bool crouching = absX <= levelAngle && absY <= levelAngle;
  // Ends at the first joint outside the tolerance. The calibration factor scales the target, not
  // the measured angle.
  for(int i = firstLegJoint; crouching && i <= lastLegJoint; ++i)
  {
    float target = crouchPose[i - firstLegJoint];
    if(calibration)
      target *= calibration->joints[i].factor;
    crouching = std::abs(target - joints[i].angle) <= crouchTolerance;
  }
  if(crouching)
    code = FallOrientation::crouching;

  if(absX > tiltedAngle && absX > absY)
    code = absX > fallenAngle ? FallOrientation::fallenSideways : FallOrientation::tiltedSideways;
  // The tests of angleY come last and win over the sideways result: angleX 1.3 with angleY -0.9
  // ends as tiltedBackwards.
  if(angles.angleY < -tiltedAngle)
    code = angles.angleY < -fallenAngle ? FallOrientation::fallenBackwards : FallOrientation::tiltedBackwards;
  if(angles.angleY > tiltedAngle)
    code = angles.angleY > fallenAngle ? FallOrientation::fallenForwards : FallOrientation::tiltedForwards;

  // Has to run before previous is overwritten. Only the step away from upright sets the time, so a
  // robot that stays down does not extend the hold.
  if(code != FallOrientation::upright && previous == FallOrientation::upright)
    lastLeftUpright = now;
  previous = code;
  fallState.orientation = code;
  // Relies on the order of the enum values; tiltedBackwards already counts as fallen.
  fallState.fallen = code >= FallOrientation::tiltedBackwards && code <= FallOrientation::fallenSideways;
}

MAKE_MODULE(FallDetector)
