#include "modules/simulation/JointPDControl.h"

#include <cstdint>

JointPDControl::JointPDControl()
{
  pFactor = config.bindFloat("p_factor", 0.26f);
  dFactor = config.bindFloat("d_factor", 0.01f);
  for(float& error : previousError)
    error = 0.f;
}

void JointPDControl::update(JointRequestWithSpeeds& jointRequestWithSpeeds)
{
  const JointRequest& request = *getJointRequest();
  jointRequestWithSpeeds.joints = request.joints;
  if(request.speedsGiven)
    return;

  // The bound gains follow a debug client's changes from the next cycle on.
  const double p = pFactor;
  const double d = dFactor;

  // The simulator time is a count of milliseconds; as an unsigned count it
  // stays monotonic should the int ever wrap.
  const double now = static_cast<double>(static_cast<std::uint32_t>(getFrameInfo()->timeMs));
  const double dt = now - previousTime;
  previousTime = now;
  if(!(dt > 0.0))
    return;

  const JointData& measured = *getJointData();
  for(int i = 0; i < 22; ++i)
  {
    const float error = request.joints[i].angle - measured.joints[i].angle;
    const double speed = (static_cast<double>(error) - previousError[i]) * d / dt + p * error;
    jointRequestWithSpeeds.joints[i].speed = static_cast<float>(speed);
    previousError[i] = error;
  }
}

MAKE_MODULE(JointPDControl)
