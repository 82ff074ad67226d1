#pragma once

#include "framework/JointValues.h"

class JointCalibration;

/**
 * From the angles of the analytic leg chain (QuenmarIK) to the joints of the
 * simulated body, and the body constants the chain itself does not know.
 * Derived from the body model's joint axes and anchors (x forward, y left,
 * z up):
 * - Signs: the chain turns the hip yaw-pitch joints about (0, 1, -1)/sqrt(2)
 *   (left) and (0, 1, 1)/sqrt(2) (right), both as the body does; the left
 *   rolls about -x and the right rolls about +x, while every roll joint of the
 *   body turns about +x; hip pitch, knee and ankle pitch about +y, while the
 *   body's turn about -y (a bent knee is negative on the body).
 * - Zero offsets: the body's knee sits 5 mm ahead of the line through the hip
 *   (thigh (0.005, 0, -0.12) m), so its thigh points atan(5/120) further back
 *   than the chain's straight thigh; hip pitch and knee take that angle up.
 * - The hip joints lie 10 mm behind the torso origin; the chain's origin is
 *   their midpoint (its height is RobotDimensions::hipOffsetZ).
 * The same table applies with or without JointCalibration: its factors (1.0 as
 * loaded) multiply the converted angle.
 */
class LegJointConversion
{
public:
  static constexpr int firstLegJoint = 10;
  static constexpr int numLegJoints = 12;

  // Entries 10..21, in JointId order.
  static const float signs[numLegJoints];
  static const float zeroOffsets[numLegJoints]; // rad, added after the sign
  static constexpr double hipCentreX = -10.; // mm, hip joints' midpoint in front of the torso origin

  /** Entries 10..21 from the chain's angles to the body's, in place; `calibration` may be null. */
  static void toBody(JointValues& joints, const JointCalibration* calibration);
};
