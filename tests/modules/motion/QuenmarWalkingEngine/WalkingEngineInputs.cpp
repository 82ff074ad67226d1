/*
 * Builds the input set a walking engine test starts from, taking body dimensions and joint
 * calibration from the shared simulated body.
 */
#include "WalkingEngineInputs.h"

#include "modules/motion/representations/MotionId.h"
#include "support/SimulatedBody.h"

RobotDimensions simulatedRobotDimensions()
{
  RobotDimensions d = simulatedDimensions();
  // Set on top of the shared dimensions.
  d.neckOffsetZ = 90.;
  return d;
}

WalkInputs WalkInputs::defaults()
{
  WalkInputs v;
  v.frameInfo.time = 10.;
  // Must agree with time: 10 s is 10000 ms.
  v.frameInfo.timeMs = 10000;
  v.playerInfo.isValid = true;
  v.playerInfo.unum = 2;
  v.torsoAngles.calibrated = true;
  v.groundContactState.contact = true;
  v.robotDimensions = simulatedRobotDimensions();
  v.jointCalibration = simulatedCalibration();
  v.motionRequest.motion = MotionId::WALK;
  v.motionSelection.target = MotionId::WALK;
  v.motionSelection.ratios[MotionId::WALK] = 1.f;
  v.advanceTime = true;
  return v;
}
