#pragma once

#include "framework/Module.h"
#include "math/Vector3.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/SensorData.h"

MODULE(TorsoAngleEstimator)
  REQUIRES(SensorData)
  PROVIDES(TorsoAngles)
  PROVIDES(UprightVec)
END_MODULE

// Complementary filter of torso roll and pitch: the gyroscope is integrated and
// pulled towards the tilt the accelerometer sees (mean of the last 25 samples),
// while a slowly learned gyroscope bias absorbs the drift. No yaw is estimated.
// A robot lying on a side also has its pitch follow a roll about its long axis.
class TorsoAngleEstimator : public TorsoAngleEstimatorBase
{
public:
  static constexpr int ringSize = 25;

  void execute() override;
  void update(TorsoAngles& torsoAngles) override;
  void update(UprightVec& uprightVec) override;

private:
  Vector3<> samples[ringSize];   // accelerations (m/s^2) in robot axes
  int index = ringSize - 1;      // slot of the newest sample
  int count = 0;
  Vector3<> sum;
  double roll = 0.;              // rad
  double pitch = 0.;             // rad
  double rollBias = 0.;          // rad/s
  double pitchBias = 0.;         // rad/s
};
