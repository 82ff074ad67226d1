#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/JointData.h"

MODULE(DeadMotion)
  REQUIRES(JointData)
  REQUIRES(MotionRequest)
  PROVIDES(DeadMotionOutput)
END_MODULE

/**
 * While DEAD is requested, commands every joint to where it is with no
 * stiffness, so that fading toward the DEAD slot relaxes the body.
 */
class DeadMotion : public DeadMotionBase
{
public:
  void update(DeadMotionOutput& deadMotionOutput) override;
};
