#pragma once

#include "framework/Module.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"

MODULE(MoLeEvaluator)
  REQUIRES(RobotPose)
  REQUIRES(JointData)
  REQUIRES(TorsoPose)
  REQUIRES(MoLeAngleInput)
  REQUIRES(MoLeState)
  REQUIRES_IF_PROVIDED(Groundtruth)
  PROVIDES(MoLePerformance)
END_MODULE

/**
 * Measures every cycle of a trial how far the body is from the recorded frame
 * commanded one cycle earlier: the valid joints' angles and the torso's up and
 * forward axes (rad^2). The robot's heading comes from the recorded forward
 * vector until valid ground truth is seen ("ignoreRobotPose" 0), then from
 * RobotPose for the rest of the run.
 */
class MoLeEvaluator : public MoLeEvaluatorBase
{
public:
  MoLeEvaluator();
  void init() override;
  void update(MoLePerformance& performance) override;
  // Mean errors over the whole motion; not part of the cycle.
  void reportCompleteMotion();

private:
  double headingCorrection(const MotionFrame& reference, const Vector3<>& torsoForward);
  void scoreStanding(MoLePerformance& performance, const Vector3<>& up);
  double torsoDeviation(const MotionFrame& reference, const Vector3<>& up, const Vector3<>& forward);
  void scoreFrame(MoLePerformance& performance, const MotionFrame& reference, double torsoAngle);

  bool useGroundtruth = false;
  ConfigValue<int> ignoreRobotPose;
  double torsoAngleSum = 0.0, torsoSquareSum = 0.0; // rad, rad^2
  double jointAbsSum = 0.0, jointErrorSum = 0.0;    // rad, rad^2
};
