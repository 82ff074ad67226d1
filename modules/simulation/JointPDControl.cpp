#include "modules/simulation/JointPDControl.h"

#include <algorithm>
#include <cstdint>

#include "modules/simulation/representations/RobotTypeBody.h"
#include "modules/simulation/representations/JointId.h"

namespace
{
// SimSparkSend hands a speed to the simulator in degrees per second, and the
// simulator takes that number as rad/s: a limit of the simulator's (rad/s)
// is the speed of a request times this factor.
constexpr float simulatorSpeedPerRequestSpeed = 57.29577951308232f;
} // namespace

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

  const SimsparkInfo* simsparkInfo = getSimsparkInfo();
  const int robotType = simsparkInfo ? simsparkInfo->robotType : 0;
  // Toes are held at 0 whatever the request's extra entries hold.
  const int numOfControlled = RobotTypeBody::of(robotType).hasToes ? rToePitch + 1 : numOfJoints;
  const JointData& measured = *getJointData();
  for(int i = 0; i < numOfControlled; ++i)
  {
    const float target = i < numOfJoints ? request.joints[i].angle : 0.f;
    const float error = target - measured.joints[i].angle;
    const double speed = (static_cast<double>(error) - previousError[i]) * d / dt + p * error;
    jointRequestWithSpeeds.joints[i].speed = static_cast<float>(speed);
    previousError[i] = error;
  }
  limitAnkleSpeeds(jointRequestWithSpeeds.joints, robotType);
}

void JointPDControl::limitAnkleSpeeds(JointValues& joints, int robotType) const
{
  // The motions are made for the standard robot's ankles: a type with a faster
  // ankle pitch (type 2) overshoots the walk's steps with it and falls on
  // curves, so no ankle moves faster than the standard one; a slower one keeps
  // its own limit.
  const RobotTypeBody& body = RobotTypeBody::of(robotType);
  const RobotTypeBody& standard = RobotTypeBody::of(0);
  const float pitchLimit =
    std::min(body.anklePitchSpeed, standard.anklePitchSpeed) / simulatorSpeedPerRequestSpeed;
  const float rollLimit = std::min(body.ankleRollSpeed, standard.ankleRollSpeed) / simulatorSpeedPerRequestSpeed;
  for(const int joint : {lAnklePitch, rAnklePitch})
    joints[joint].speed = std::clamp(joints[joint].speed, -pitchLimit, pitchLimit);
  for(const int joint : {lAnkleRoll, rAnkleRoll})
    joints[joint].speed = std::clamp(joints[joint].speed, -rollLimit, rollLimit);
}

MAKE_MODULE(JointPDControl)
