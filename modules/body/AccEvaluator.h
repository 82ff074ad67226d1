#pragma once

#include <cstdint>

#include "framework/Module.h"
#include "math/Vector3.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/SensorData.h"

class SpecialActionsOutput;
class WalkingEngineOutput;

MODULE(AccEvaluator)
  REQUIRES(FrameInfo)
  REQUIRES(SensorData)
  USES(SpecialActionsOutput)
  USES(WalkingEngineOutput)
  PROVIDES(FallState)
  PROVIDES(UprightVec)
  PROVIDES(Odometry)
  PROVIDES(TorsoPose)
END_MODULE

// A simple body state from the accelerometer and the gyroscope alone, in place
// of the kinematic torso, odometry and fall modules: a low-pass filtered
// gravity vector gives the up direction, a fall classification with a hold
// time and a torso pose of fixed height; the gyroscope's yaw rate, integrated,
// gives the odometry rotation, the walking engine the odometry translation.
class AccEvaluator : public AccEvaluatorBase
{
public:
  static constexpr double filterFactor = 0.05;     // share of a new reading in the filtered vector
  static constexpr std::uint32_t holdTimeMs = 3000; // a fall code is kept at least this long

  void execute() override;
  void update(FallState& fallState) override;
  void update(UprightVec& uprightVec) override;
  void update(Odometry& odometry) override;
  void update(TorsoPose& torsoPose) override;

private:

  Vector3<> f;             // filtered specific force, m/s^2, robot axes with x and y negated
  float roll = 0.f;        // rad
  float pitch = 0.f;       // rad, > 0 leaning backwards (the opposite of TorsoAngles)
  int code = 0;            // FallState orientation code
  std::uint32_t fallStart = 0;     // FrameInfo ms when the code last left 0
  std::uint32_t lastOdometryTime = 0; // FrameInfo ms
  double rotation = 0.;    // integrated yaw, rad, not wrapped

};
