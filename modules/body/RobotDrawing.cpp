/*
 * Turns the torso pose and the joint angles into the input of a debug drawing, and keeps the
 * results in members so that they are up to date even without a debug context.
 */
#include "modules/body/RobotDrawing.h"

#include "framework/DebugContext.h"

void RobotDrawing::execute()
{
  const JointData& jointData = *getJointData();
  const JointCalibration& calibration = *getJointCalibration();
  for(int i = 0; i < 22; ++i)
    angles[static_cast<std::size_t>(i)] = jointData.joints[i].angle * calibration.joints[i].factor;

  const TorsoPose& torsoPose = *getTorsoPose();
  torsoPosition = torsoPose.translation;
  // With no rotation and the torso at (0, 0, 0.3), this is (1, 0, 0.3) and the z axis point is (0,
  // 0, 1.3).
  xAxisPoint = torsoPosition + torsoPose.rotation * Vector3<>(1., 0., 0.);
  zAxisPoint = torsoPosition + torsoPose.rotation * Vector3<>(0., 0., 1.);
  if(debugContext)
    debugContext->drawing.robot(torsoPosition, xAxisPoint, zAxisPoint, angles);
}

MAKE_MODULE(RobotDrawing)
