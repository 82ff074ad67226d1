#pragma once

#include <cstdint>

#include "framework/Module.h"
#include "modules/body/representations/JointCalibratorOutput.h"
#include "math/RotationMatrix.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoAnglesBias.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SensorData.h"

class JointCalibratorOutput;

MODULE(TorsoAngleCalibrator)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(TorsoAngles)
  REQUIRES(FKModel)
  REQUIRES(FallState)
  REQUIRES(GroundContactState)
  REQUIRES(MotionSelection)
  REQUIRES(WalkingEngineOutput)
  USES(JointCalibratorOutput)
  PROVIDES(TorsoAnglesBias)
END_MODULE

// Publishes the bias of the measured torso angles. Normally per robot from
// the configuration ("nao<player number>_roll", "..._tilt", rad). With
// autoCalibration the bias is measured while the robot stands still on the
// ground: the torso orientation the leg kinematics give over the supporting
// foot (or both feet) minus the measured angles, averaged over 100 cycles.
class TorsoAngleCalibrator : public TorsoAngleCalibratorBase
{
public:
  static constexpr int numSamples = 100;
  static constexpr int settleTimeMs = 2000; // standing still this long before measuring
  static constexpr int leftFootPart = 16;   // body part moved by joint 15, the left ankle roll
  static constexpr int rightFootPart = 22;  // body part moved by joint 21

  TorsoAngleCalibrator();

  void execute() override;
  void update(TorsoAnglesBias& torsoAnglesBias) override;

private:
  // The newest numSamples samples and their running sum.
  struct Ring
  {
    double samples[numSamples] = {};
    int index = numSamples - 1;
    int count = 0;
    double sum = 0.;

    void clear();
    void push(double sample);
  };

  void autoCalibrate();

  ConfigValue<bool> autoCalibration;
  bool keysFormatted = false;
  char rollKey[32] = {};
  char tiltKey[32] = {};
  ConfigValue<double> configuredRoll;
  ConfigValue<double> configuredTilt;

  double rollOffset = 0.;  // rad
  double pitchOffset = 0.; // rad
  bool calibrated = false;
  bool changed = false;

  std::int64_t standingSince = -1; // FrameInfo ms; -1 until the first auto-calibration cycle
  RotationMatrix ground;           // orientation of the torso over the ground at the last measurement
  Ring rollSamples;
  Ring pitchSamples;

};
