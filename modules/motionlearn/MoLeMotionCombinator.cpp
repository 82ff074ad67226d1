/*
 * Copies the joint angles of the first active motion source into the request, in fixed priority;
 * with no source active it only logs and leaves the request's joints unwritten.
 */
#include "modules/motionlearn/MoLeMotionCombinator.h"

void MoLeMotionCombinator::update(JointRequest& request)
{
  request.speedsGiven = false;
  if(getDeadMotionOutput()->active)
    request.joints = getDeadMotionOutput()->joints;
  else if(getMoLeJointOutput()->active)
  {
    request.joints = getMoLeJointOutput()->joints;
    request.speedsGiven = getMoLeJointOutput()->useSpeeds;
  }
  else if(getSpecialActionsOutput()->active)
    request.joints = getSpecialActionsOutput()->joints;
  else
    log << "No motion module active! No Joint angles set!" << std::endl;
}

MAKE_MODULE(MoLeMotionCombinator)
