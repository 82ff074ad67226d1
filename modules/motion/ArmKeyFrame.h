#pragma once

#include "framework/JointValues.h"
#include "math/Vector3.h"

class JointCalibration;
class RobotDimensions;

/**
 * One line of an arm-motion file: where one hand is to be at the end of a
 * segment, and how the segment that ends here is interpolated.
 *
 * The hand position is in millimetres in torso axes (x forward, y left, z up)
 * relative to the torso origin, except that z is counted from hipOffsetZ
 * above it (the hand's torso z is z + hipOffsetZ; on the simulated robot the
 * shoulder is at z = -40). The rotation is about x, then y, then z (rad); the
 * elbow is kept away from the hand's outward axis (its -y for the left hand).
 */
class ArmKeyFrame
{
public:
  enum Arm { left = 0, right = 1 };
  enum Interpolation { jointAngles = 0, handPoses = 1 }; // any other value writes nothing

  Arm arm = left;
  Vector3<> position;   // mm
  Vector3<> rotation;   // rad
  double extra[2] = {}; // angles of the arm's two extra joint entries (22/23 left, 24/25 right)
  int interpolation = handPoses;
  int duration = 0;     // ms of the segment that ends at this keyframe; always > 0 once read from a file

  /** Linear blend by x (0..1) of position, rotation and the extra angles; the rest comes from a. */
  static ArmKeyFrame interpolate(const ArmKeyFrame& a, const ArmKeyFrame& b, double x);

  /**
   * Turns the hand pose into the arm's four joint angles (body joint
   * convention, ArmJointConversion) and writes them with hardness 1, and the
   * extra angles with hardness 0.3. A hand beyond reach is pulled in along
   * the line from the shoulder. An unreachable hand prints "IKArmMotion: arm pose not
   * reachable", writes nothing and returns false.
   */
  bool solve(JointValues& joints, const RobotDimensions& dimensions, const JointCalibration& calibration) const;

  /** First joint entry of the arm: 2 (left) or 6 (right). */
  int firstJoint() const { return arm == left ? 2 : 6; }
};
