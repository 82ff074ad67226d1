/*
 * Fills the joint calibration and the robot dimensions from configuration files, each read once
 * under a loaded flag in the representation. Joint limits are converted to radians on the way in.
 * Joint offsets are not part of that single read: they are taken over on each call while a valid
 * calibrator output is present. The robot type known at the first call decides which dimensions
 * file is used.
 */
#include "modules/body/MotionConfigLoader.h"

#include <cmath>
#include <cstdio>

#include "framework/Config.h"
#include "math/Common.h"
#include "modules/body/ConfigNumbers.h"
#include "modules/simulation/representations/RobotTypeBody.h"

void MotionConfigLoader::update(JointCalibration& jointCalibration)
{
  // Guards only the file part instead of returning early, because the offsets below have to be
  // looked at in every cycle.
  if(!jointCalibration.loaded)
  {
    // A configuration object of its own, destroyed right after the read, so
    // that keys missing from the file are written back with their defaults.
    Config file("JointCalibration");
    for(int i = 0; i < 22; ++i)
    {
      char minKey[16];
      char maxKey[16];
      // Two digits with a leading zero: joint 3 reads "min03" and "max03".
      std::snprintf(minKey, sizeof(minKey), "min%02d", i);
      std::snprintf(maxKey, sizeof(maxKey), "max%02d", i);
      JointCalibration::Joint& joint = jointCalibration.joints[i];
      // The file holds degrees.
      joint.minAngle = narrowToFloat(file.getDouble(minKey, 0.) * pi / 180.);
      // 90 in the file becomes about 1.5708. A joint with neither key gets 0 for both limits.
      joint.maxAngle = narrowToFloat(file.getDouble(maxKey, 0.) * pi / 180.);
      joint.offset = 0.f;
      joint.factor = 1.f;
      // The limits are held twice, per joint and as plain arrays, and both copies have to be set
      // together.
      jointCalibration.minAngles[i] = joint.minAngle;
      jointCalibration.maxAngles[i] = joint.maxAngle;
    }
    jointCalibration.loaded = true;
  }

  // Nothing in this program provides it: it only exists when a transfer
  // brings it into the process.
  const JointCalibratorOutput* calibratorOutput = getJointCalibratorOutput();
  // If the output is absent or not valid, the offsets taken over earlier stay in place; they do
  // not return to 0.
  if(calibratorOutput && calibratorOutput->offsetsValid)
    for(int i = 0; i < 22; ++i)
      jointCalibration.joints[i].offset = narrowToFloat(calibratorOutput->offsets[i]);
}

void MotionConfigLoader::update(RobotDimensions& robotDimensions)
{
  if(robotDimensions.loaded)
    return;
  // From here on the dimensions are fixed: a robot type that becomes known or changes later does
  // not cause another read.
  robotDimensions.loaded = true;
  const SimsparkInfo* simsparkInfo = getSimsparkInfo();
  // Without a SimsparkInfo, the dimensions file of type 0 is used.
  Config file(RobotTypeBody::of(simsparkInfo ? simsparkInfo->robotType : 0).dimensions);
  // Defaults: the real Nao; config/RobotDimensions.cfg holds the simulated robot.
  robotDimensions.lowerCameraOffsetX = file.getDouble("lowerCameraOffsetX", 50.71);
  robotDimensions.lowerCameraOffsetZ = file.getDouble("lowerCameraOffsetZ", 17.74);
  robotDimensions.upperCameraOffsetX = file.getDouble("upperCameraOffsetX", 58.71);
  robotDimensions.upperCameraOffsetZ = file.getDouble("upperCameraOffsetZ", 63.64);
  robotDimensions.neckOffsetZ = file.getDouble("neckOffsetZ", 126.5);
  robotDimensions.hipOffsetZ = file.getDouble("hipOffsetZ", 85.);
  robotDimensions.lengthBetweenLegs = narrowToFloat(file.getDouble("lengthBetweenLegs", 100.));
  robotDimensions.upperLegLength = narrowToFloat(file.getDouble("upperLegLength", 100.));
  robotDimensions.lowerLegLength = narrowToFloat(file.getDouble("lowerLegLength", 102.9));
  robotDimensions.heightLeg5Joint = narrowToFloat(file.getDouble("heightLeg5Joint", 45.19));
  robotDimensions.armOffset.x = file.getDouble("armOffset.x", 0.);
  robotDimensions.armOffset.y = file.getDouble("armOffset.y", 98.);
  robotDimensions.armOffset.z = file.getDouble("armOffset.z", 185.);
  robotDimensions.yElbowShoulder = narrowToFloat(file.getDouble("yElbowShoulder", 15.));
  robotDimensions.upperArmLength = narrowToFloat(file.getDouble("upperArmLength", 105.));
  robotDimensions.lowerArmLength = narrowToFloat(file.getDouble("lowerArmLength", 130.));
}

MAKE_MODULE(MotionConfigLoader)
