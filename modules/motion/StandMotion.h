#pragma once

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "math/Pose3D.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/simulation/representations/JointData.h"

MODULE(StandMotion)
  REQUIRES(JointData)
  REQUIRES(JointCalibration)
  REQUIRES(MotionRequest)
  REQUIRES(FKModel)
  REQUIRES(TorsoPose)
  REQUIRES(RobotDimensions)
  REQUIRES(SpecialActionsOutput)
  REQUIRES_IF_PROVIDED(FallState)
  USES(JointRequest)
  PROVIDES(StandMotionOutput)
END_MODULE

/**
 * Takes over from a stand-up special action once the robot stands still,
 * balanced and flat on both feet, and moves the feet smoothly (through the
 * leg inverse kinematics) into one symmetric stand pose while head and arms
 * go to a fixed posture.
 *
 * Foot poses: ankle with the foot's orientation, relative to the centre of
 * mass with the torso's axes, m and rad (FootPoseIK). The still and balance
 * tests work in the ground centre-of-mass frame: origin at the centre of
 * mass, the torso's tilt removed.
 *
 * Uses JointRequest (its provider runs later, so it is the previous
 * cycle's request): the motion starts from the posture last commanded.
 */
class StandMotion : public StandMotionBase
{
public:
  void init() override;
  void update(StandMotionOutput& standMotionOutput) override;

  static Pose3D interpolateFootPose(const Pose3D& from, const Pose3D& to, double t);
  /** Leg joints (entries 10..21) for foot poses in the centre-of-mass frame; false when a foot is out of reach. */
  bool calcLegJoints(const Pose3D& left, const Pose3D& right, JointValues& joints);

private:
  bool isStable();
  /** The robot lies on its back, front or side (the fall codes that ask for a stand-up). */
  bool isLying() const;
  bool start();
  void play(StandMotionOutput& output);
  void idle(StandMotionOutput& output);

  Pose3D comGroundPose; // torso-frame poses into the ground centre-of-mass frame, low-pass filtered
  Vector3<> lastFootPositions[2]; // left, right; ground centre-of-mass frame
  bool running = false;
  Pose3D startFootPoses[2];
  Pose3D targetFootPoses[2];
  JointValues startJoints;
  JointValues targetJoints;
  JointValues lastGoodJoints; // the last joints the inverse kinematics could reach
  double progress = 0.;
  double progressStep = 0.002;
  RobotModel robotModel;
};
