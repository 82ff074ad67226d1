/*
 * Supplies the simulated robot's dimensions and joint limits as ready-made representations, so
 * tests need not load configuration files.
 */
#include "support/SimulatedBody.h"

#include "math/Common.h"

// Entry i here and in simulatedMaxDegrees describe the same joint. Sideways joints are mirrored
// between the body halves: entry 3 spans -1 to 95, its right-hand counterpart 7 spans -95 to 1.
const double simulatedMinDegrees[22] = {-120, -45, -120, -1,  -120, -90, -120, -95, -120, -1,  -90,
                                        -25,  -25, -130, -45, -45,  -90, -45,  -25, -130, -45, -25};
const double simulatedMaxDegrees[22] = {120, 45, 120, 95, 120, 1,  120, 1,   120, 90, 1,
                                        45,  100, 1,  75, 25,  1,  25,  100, 1,   75, 45};

RobotDimensions simulatedDimensions()
{
  RobotDimensions dimensions;
  dimensions.loaded = true;
  dimensions.hipOffsetZ = 115.0;
  dimensions.lengthBetweenLegs = 110.f;
  dimensions.upperLegLength = 120.f;
  dimensions.lowerLegLength = 100.f;
  dimensions.heightLeg5Joint = 50.f;
  dimensions.armOffset = Vector3<>(0.0, 98.0, 75.0);
  dimensions.upperArmLength = 90.f;
  dimensions.lowerArmLength = 105.f;
  return dimensions;
}

JointCalibration simulatedCalibration()
{
  JointCalibration calibration;
  calibration.loaded = true;
  for(int i = 0; i < 22; ++i)
  {
    JointCalibration::Joint& joint = calibration.joints[i];
    // Degrees become radians here, so -120 is stored as about -2.094.
    joint.minAngle = static_cast<float>(simulatedMinDegrees[i] * pi / 180.0);
    joint.maxAngle = static_cast<float>(simulatedMaxDegrees[i] * pi / 180.0);
    joint.offset = 0.f;
    joint.factor = 1.f;
    // The limits are held per joint and again in flat arrays; both must agree, whichever a reader
    // uses.
    calibration.minAngles[i] = joint.minAngle;
    calibration.maxAngles[i] = joint.maxAngle;
  }
  return calibration;
}
