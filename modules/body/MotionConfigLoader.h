#pragma once

#include "framework/Module.h"
#include "modules/body/representations/JointCalibratorOutput.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/simulation/representations/SimsparkInfo.h"

class JointCalibratorOutput;

MODULE(MotionConfigLoader)
  REQUIRES_IF_PROVIDED(SimsparkInfo)
  USES(JointCalibratorOutput)
  PROVIDES(JointCalibration)
  PROVIDES(RobotDimensions)
END_MODULE

// Publishes the body dimensions ("config/RobotDimensions.cfg", mm; robot
// types with a geometry of their own read "config/RobotDimensions.<type>.cfg") and the
// joint limits ("config/JointCalibration.cfg", degrees in the file, rad in the
// representation). Both files are read once, in the first cycle; keys they lack
// are added with their defaults. Joint offsets come from a JointCalibratorOutput
// when one has been transferred into the process.
class MotionConfigLoader : public MotionConfigLoaderBase
{
public:
  void update(JointCalibration& jointCalibration) override;
  void update(RobotDimensions& robotDimensions) override;

private:
};
