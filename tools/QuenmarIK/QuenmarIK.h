#pragma once

#include "framework/JointValues.h"
#include "math/Pose3D.h"
#include "math/Vector3.h"
#include "tools/QuenmarIK/LimbLengths.h"

/**
 * Closed-form inverse kinematics of the legs and arms.
 *
 * Leg angles are those of an idealised chain (x forward, y left, z up, mm,
 * origin at the midpoint between the hip joints):
 *   left foot  = Trans(0, +d/2, 0) Rx(+pi/4) Rz(-q10) Rx(-pi/4) Rx(-q11) Ry(q12) Trans(0, 0, -U) Ry(q13) Trans(0, 0, -L) Ry(q14) Rx(-q15)
 *   right foot = Trans(0, -d/2, 0) Rx(-pi/4) Rz(+q16) Rx(+pi/4) Rx(+q17) Ry(q18) Trans(0, 0, -U) Ry(q19) Trans(0, 0, -L) Ry(q20) Rx(+q21)
 * so a bent knee is a positive knee angle here. Callers that drive the body
 * convert these angles to its joint convention (LegJointConversion).
 *
 * Arm positions are relative to the shoulder joint, torso axes, mm.
 */
class QuenmarIK
{
public:
  /**
   * The twelve leg angles (entries 10..21; nothing else of `joints` is
   * touched) for both ankle poses. The shared hip yaw-pitch angle takes
   * `ratio` (limited to [0, 1]) of the left leg's own value and the rest of the
   * right leg's. Returns 0 when both ankles are within reach, plus 1 when the
   * left and 2 when the right one is not (that leg is then stretched towards
   * its target).
   */
  static int calcJointsForFootPoses(const Pose3D& left, const Pose3D& right, JointValues& joints,
                                    const LimbLengths& dimensions, float ratio);

  /**
   * The four arm angles for an elbow and a hand position (relative to the
   * shoulder, mm), written to entries firstJoint .. firstJoint + 3. The hand
   * must be within reach of the two segments (as calcElbowPosForHandPos
   * guarantees).
   */
  static void calcJointsForElbowPos(const Vector3<>& elbow, const Vector3<>& hand, JointValues& joints,
                                    int firstJoint, const LimbLengths& dimensions);

  /**
   * Chooses the elbow for a hand position so that it points away from the
   * hint direction, keeping the shoulder's second joint above its calibrated
   * minimum `shoulderMinimum` (rad; the arm's own calibrated limit, the right
   * arm being solved as a mirrored left one), which may move the hand. False when the hand is out of reach; elbow
   * and hand are then unchanged.
   */
  static bool calcElbowPosForHandPos(Vector3<>& hand, const Vector3<>& hint, Vector3<>& elbow,
                                     const LimbLengths& dimensions, float shoulderMinimum);
};
