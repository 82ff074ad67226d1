#pragma once

#include "framework/JointValues.h"
#include "math/Pose3D.h"
#include "math/Vector3.h"

class JointCalibration;
class RobotDimensions;
class RobotModel;

/**
 * Leg joints for foot poses, shared by the motions that move the feet
 * directly (stand motion, keyframe kick, goalie motion, turn in place).
 *
 * A foot pose is the pose of the ankle (where the ankle pitch and roll axes
 * meet) with the foot's orientation, relative to the centre of mass and with
 * the torso's axes (x forward, y left, z up), in metres. Angles written are
 * those of the body (LegJointConversion), entries 10..21 only.
 */
class FootPoseIK
{
public:
  /**
   * Linear in the translation and in the rotation vector; t is limited to
   * [0, 1], so a late caller holds `to` instead of running past it.
   */
  static Pose3D interpolateFootPose(const Pose3D& from, const Pose3D& to, double t);

  /** The ankle of one foot of a computed model with the foot's orientation, in the torso frame (m). */
  static Pose3D getAnklePose(const RobotModel& model, bool left);

  /** The feet of a computed model in the frame above (relative to its own centre of mass). */
  static void getFootPoses(const RobotModel& model, Pose3D& left, Pose3D& right);

  /** A foot pose relative to `centerOfMass` (torso frame, m) in the frame and unit of QuenmarIK (mm, origin between the hips). */
  static Pose3D toIKFrame(const Pose3D& foot, const Vector3<>& centerOfMass, const RobotDimensions& dimensions);

  /**
   * One pass: both feet relative to `centerOfMass` (torso frame, m) to body
   * joint angles. False, with the line "IK: feet poses not reachable!" on
   * standard output, when a foot is out of reach; the leg entries then hold
   * the chain's unconverted angles and must not be sent.
   */
  static bool calcLegJoints(const Pose3D& left, const Pose3D& right, const Vector3<>& centerOfMass,
                            JointValues& joints, const RobotDimensions& dimensions,
                            const JointCalibration* calibration);

  /**
   * `passes` passes of the above: the first relative to `centerOfMass`, each
   * further one relative to the centre of mass of the posture the pass before
   * found (`model`, set up like the FKModel, is updated with `joints`). Stops
   * at the first unreachable pass.
   */
  static bool calcLegJoints(const Pose3D& left, const Pose3D& right, const Vector3<>& centerOfMass,
                            RobotModel& model, JointValues& joints, const RobotDimensions& dimensions,
                            const JointCalibration* calibration, int passes);

  /**
   * Finishes the joints of a foot-pose motion after calcLegJoints: when the
   * feet were `reached`, the head and arms at hardness 0.3 and the legs at 1,
   * and they become `lastGood`; otherwise the line "Feet poses not reachable!"
   * and `lastGood` without hardness, never the failing call's angles (they are
   * in the chain's convention). Returns `reached`.
   */
  static bool finishPosture(bool reached, JointValues& joints, JointValues& lastGood);
};
