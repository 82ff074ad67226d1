#pragma once

#include "framework/JointValues.h"

class JointCalibration;

/**
 * From the angles of the arm inverse kinematics (QuenmarIK) to the arm joints
 * of the simulated body. The solver gives both arms in one convention (the
 * right arm solved as a mirrored left arm): shoulder pitch 0 forward and
 * -pi/2 down, elevation towards the arm's outside, the forearm's roll about
 * the upper arm, the elbow bend in [-pi, 0]. The body raises both arms with a
 * positive shoulder pitch, and its right arm's other joints turn the other way
 * round (mirror-image poses have opposite signs there).
 */
class ArmJointConversion
{
public:
  static constexpr float notRequested = 1000.f;

  // By arm (0 left, 1 right), for the four joints from the shoulder out.
  static const float signs[2][4];

  /**
   * Entries firstJoint .. firstJoint + 3 (2 for the left arm, 6 for the right)
   * in place: angle times sign and the joint's calibration factor (1 without
   * calibration). An entry holding the "not requested" angle stays as it is.
   */
  static void toBody(JointValues& joints, int firstJoint, const JointCalibration* calibration);

  /** The calibrated lower limit of the shoulder's second joint of the arm starting at firstJoint (rad). */
  static float shoulderMinimum(const JointCalibration& calibration, int firstJoint);
};
