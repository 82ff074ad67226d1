#include "WalkingEngineInputs.h"

#include <cmath>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"

namespace
{
// The simulated robot's joint limits (degrees), as config/JointCalibration.cfg holds them.
const double minDegrees[22] = {-120, -45, -120, -1,  -120, -90, -120, -95, -120, -1,  -90,
                               -25,  -25, -130, -45, -45,  -90, -45,  -25, -130, -45, -25};
const double maxDegrees[22] = {120, 45, 120, 95, 120, 1,  120, 1,   120, 90, 1,
                               45,  100, 1,  75, 25, 1,   25,  100, 1,   75, 45};
} // namespace

RobotDimensions simulatedRobotDimensions()
{
  RobotDimensions d;
  d.loaded = true;
  d.hipOffsetZ = 115.;
  d.lengthBetweenLegs = 110.f;
  d.upperLegLength = 120.f;
  d.lowerLegLength = 100.f;
  d.heightLeg5Joint = 50.f;
  d.armOffset = Vector3<>(0., 98., 75.);
  d.upperArmLength = 90.f;
  d.lowerArmLength = 105.f;
  d.neckOffsetZ = 90.;
  return d;
}

WalkInputs WalkInputs::defaults()
{
  WalkInputs v;
  v.frameInfo.time = 10.;
  v.frameInfo.timeMs = 10000;
  v.playerInfo.isValid = true;
  v.playerInfo.unum = 2;
  v.torsoAngles.calibrated = true;
  v.groundContactState.contact = true;
  v.robotDimensions = simulatedRobotDimensions();
  v.jointCalibration.loaded = true;
  for(int i = 0; i < 22; ++i)
  {
    JointCalibration::Joint& joint = v.jointCalibration.joints[i];
    joint.minAngle = static_cast<float>(fromDegrees(minDegrees[i]));
    joint.maxAngle = static_cast<float>(fromDegrees(maxDegrees[i]));
    joint.offset = 0.f;
    joint.factor = 1.f;
    v.jointCalibration.minAngles[i] = joint.minAngle;
    v.jointCalibration.maxAngles[i] = joint.maxAngle;
  }
  v.motionRequest.motion = MotionId::WALK;
  v.motionSelection.target = MotionId::WALK;
  v.motionSelection.ratios[MotionId::WALK] = 1.f;
  v.advanceTime = true;
  return v;
}
