#include "MotionStandIns.h"

MotionStandInValues& motionStandIns()
{
  // Built on first use: representations look up their debug context when constructed.
  static MotionStandInValues values;
  return values;
}

void resetMotionStandIns()
{
  // Assigns into the existing object, so references already taken from motionStandIns() stay valid
  // and now show the defaults.
  motionStandIns() = MotionStandInValues();
}

void fillJoints(JointValues& joints, float angle, float speed, float hardness)
{
  for(JointValue& joint : joints.values)
    joint = JointValue{angle, speed, hardness, 0, 0};
}

MAKE_MODULE(MotionTestFrameInfo)
MAKE_MODULE(MotionTestJointData)
MAKE_MODULE(MotionTestPlayerInfo)
MAKE_MODULE(MotionTestBallPercept)
MAKE_MODULE(MotionTestBallPos)
MAKE_MODULE(MotionTestMotionRequest)
MAKE_MODULE(MotionTestMotionSelection)
MAKE_MODULE(MotionTestHeadMotionRequest)
MAKE_MODULE(MotionTestHeadJointRequest)
MAKE_MODULE(MotionTestSpecialActionsOutput)
MAKE_MODULE(MotionTestDeadMotionOutput)
MAKE_MODULE(MotionTestKickMotionOutput)
MAKE_MODULE(MotionTestWalkingEngineOutput)
MAKE_MODULE(MotionTestKick2Output)
MAKE_MODULE(MotionTestGoalieMotionOutput)
MAKE_MODULE(MotionTestStandMotionOutput)
MAKE_MODULE(MotionTestArmMotionOutput)
