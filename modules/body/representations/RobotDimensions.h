#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"
#include "tools/QuenmarIK/LimbLengths.h"

REPRESENTATION_BASE(RobotDimensions)

// Body dimensions for the inverse kinematics and the walks, in millimetres
// (the only body representation not in metres). The simulated robot's values
// are measured from the torso centre; MotionConfigLoader fills them once.
class RobotDimensions : public RobotDimensionsBase
{
public:
  bool loaded = false; // not serialised: a received copy keeps its own state
  double lowerCameraOffsetX = 0.;
  double lowerCameraOffsetZ = 0.;
  double upperCameraOffsetX = 0.;
  double upperCameraOffsetZ = 0.;
  double neckOffsetZ = 0.;
  double hipOffsetZ = 0.;
  float lengthBetweenLegs = 0.f;
  float upperLegLength = 0.f;
  float lowerLegLength = 0.f;
  float heightLeg5Joint = 0.f;
  Vector3<> armOffset;
  float yElbowShoulder = 0.f;
  float upperArmLength = 0.f;
  float lowerArmLength = 0.f;

  /** The lengths the inverse kinematics needs; lets callers hand the dimensions to QuenmarIK as they are. */
  operator LimbLengths() const
  {
    return LimbLengths{lengthBetweenLegs, upperLegLength, lowerLegLength, upperArmLength, lowerArmLength};
  }

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "lowerCameraOffsetX", lowerCameraOffsetX);
    streamMember(in, out, "lowerCameraOffsetZ", lowerCameraOffsetZ);
    streamMember(in, out, "upperCameraOffsetX", upperCameraOffsetX);
    streamMember(in, out, "upperCameraOffsetZ", upperCameraOffsetZ);
    streamMember(in, out, "neckOffsetZ", neckOffsetZ);
    streamMember(in, out, "hipOffsetZ", hipOffsetZ);
    streamMember(in, out, "lengthBetweenLegs", lengthBetweenLegs);
    streamMember(in, out, "upperLegLength", upperLegLength);
    streamMember(in, out, "lowerLegLength", lowerLegLength);
    streamMember(in, out, "heightLeg5Joint", heightLeg5Joint);
    streamMember(in, out, "armOffset", armOffset);
    streamMember(in, out, "yElbowShoulder", yElbowShoulder);
    streamMember(in, out, "upperArmLength", upperArmLength);
    streamMember(in, out, "lowerArmLength", lowerArmLength);
  }
};
