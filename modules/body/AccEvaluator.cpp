#include "modules/body/AccEvaluator.h"

#include <cmath>

#include "math/RotationMatrix.h"

void AccEvaluator::execute()
{
  const Vector3<>& acc = getSensorData()->acc;
  const Vector3<> v(-acc.x, -acc.y, acc.z);
  f.x += (v.x - f.x) * filterFactor;
  f.y += (v.y - f.y) * filterFactor;
  f.z += (v.z - f.z) * filterFactor;
  // Standing up (any action but the stand action 0) turns the robot quickly:
  // the filter would lag behind.
  // The motion outputs are used, not required, so not ordered after their
  // providers: whatever they hold when we run.
  const SpecialActionsOutput* specialActionsOutput = getSpecialActionsOutput();
  if(specialActionsOutput && specialActionsOutput->active && specialActionsOutput->executedSpecialAction != 0)
    f = v;

  const double length = f.abs();
  if(length < 5.) // no usable gravity (free fall, no data)
  {
    roll = 0.f;
    pitch = 0.f;
    code = 0;
    return;
  }
  roll = static_cast<float>(-std::atan2(f.y, f.z));
  pitch = static_cast<float>(-std::atan2(f.x, f.z));
  const int previous = code;
  const std::uint32_t now = static_cast<std::uint32_t>(getFrameInfo()->timeMs);
  if(now - fallStart > holdTimeMs)
    code = 0;
  if(length > 6.)
  {
    if(std::fabs(roll) > 0.8f && std::fabs(roll) > std::fabs(pitch))
      code = std::fabs(roll) > 1.2f ? 6 : 5; // sideways
    if(pitch > 0.8f)
      code = pitch > 1.2f ? 2 : 1; // backwards
    if(pitch < -0.8f)
      code = pitch < -1.2f ? 4 : 3; // forwards
  }
  if(code != 0 && previous == 0)
    fallStart = now;
}

void AccEvaluator::update(FallState& fallState)
{
  log << "orientation = " << code << std::endl;
  fallState.orientation = static_cast<FallOrientation>(code);
  fallState.fallen = code != 0;
}

void AccEvaluator::update(UprightVec& uprightVec)
{
  uprightVec.vec = f; // not normalised: about 9.81 m/s^2 long at rest
}

void AccEvaluator::update(Odometry& odometry)
{
  const std::uint32_t now = static_cast<std::uint32_t>(getFrameInfo()->timeMs);
  double dt = static_cast<double>(now - lastOdometryTime) / 1000.;
  lastOdometryTime = now;
  if(dt > 0.1) // a gap (or the first cycle): one nominal cycle
    dt = 0.02;
  rotation += dt * getSensorData()->gyro.z;
  odometry.pose.rotation = rotation;
  // Without a walking engine there is no estimate of the translation: it stays as it is.
  if(const WalkingEngineOutput* walkingEngineOutput = getWalkingEngineOutput())
  {
    odometry.pose.translation.x = walkingEngineOutput->accumulatedOdometry.translation.x;
    odometry.pose.translation.y = walkingEngineOutput->accumulatedOdometry.translation.y;
  }
}

void AccEvaluator::update(TorsoPose& torsoPose)
{
  torsoPose.translation = Vector3<>(0., 0., code == 0 ? 0.35 : 0.05); // m: standing or lying
  const double a = std::atan2(f.x, f.z);
  RotationMatrix turnY;
  turnY.rotateY(a);
  const Vector3<> g = turnY * f;
  const double b = std::atan2(g.y, g.z);
  RotationMatrix rotation;
  rotation.rotateY(-a).rotateX(-b);
  torsoPose.rotation = rotation;
}

MAKE_MODULE(AccEvaluator)
