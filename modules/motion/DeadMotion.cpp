/*
 * Makes the joint targets follow the measured body for as long as the output is active.
 */
#include "modules/motion/DeadMotion.h"

void DeadMotion::update(DeadMotionOutput& deadMotionOutput)
{
  const MotionRequest* request = getMotionRequest();
  // A missing request counts as DEAD; testing it first avoids dereferencing null.
  deadMotionOutput.active = !request || request->motion == MotionId::DEAD;
  if(!deadMotionOutput.active)
    return; // the joints keep the last measured angles

  const JointValues& measured = getJointData()->joints;
  for(int i = 0; i < 22; ++i)
  {
    deadMotionOutput.joints[i].angle = measured[i].angle;
    deadMotionOutput.joints[i].hardness = 0.f;
  }
}

MAKE_MODULE(DeadMotion)
