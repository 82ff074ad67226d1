#pragma once

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"

MODULE(FallDetector)
  REQUIRES(TorsoAngles)
  REQUIRES(TorsoPose)
  REQUIRES(FrameInfo)
  REQUIRES(JointData)
  REQUIRES_IF_PROVIDED(JointCalibration)
  PROVIDES(FallState)
END_MODULE

// Posture classification from torso tilt, torso height and the leg angles.
class FallDetector : public FallDetectorBase
{
public:
  void update(FallState& fallState) override;

private:
  FallOrientation previous = FallOrientation::upright;
  unsigned lastLeftUpright = 0; // FrameInfo time (ms) at which the posture last changed from upright
};
