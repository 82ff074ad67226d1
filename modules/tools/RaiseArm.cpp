/*
 * Turns audio predictions into shoulder angles while the legs hold a stance. Each cycle update
 * stamps the arm a prediction names, lets moveArm shift both offsets by one step, and then writes
 * angles and hardness. The arms keep separate timestamps, so both can be up at once.
 */
#include "modules/tools/RaiseArm.h"

#include "math/Common.h"
#include "modules/simulation/representations/JointId.h"

namespace
{
// Read at init.
const ConfigKeyDeclaration initKeys("RaiseArm", {"msMaxTime", "resting", "maxAngle"});
// At time 0 the difference is already 10000 ms, beyond the default 3500, so no arm rises before a
// prediction.
constexpr int longAgo = -10000;     // ms: no prediction yet
constexpr double raiseStep = 0.04;  // rad per cycle
constexpr double lowerStep = 0.02;  // rad per cycle
constexpr int leftArmPrediction = 1;
constexpr int rightArmPrediction = 2;
// Stance of each leg, hip yaw-pitch to ankle roll (degrees).
constexpr double legStance[] = {0.0, 0.0, 8.0, -21.0, 13.0, 0.0};
} // namespace

void RaiseArm::init()
{
  for(Arm& arm : arms)
    arm.lastPrediction = longAgo;
  msMaxTime = config.getInt("msMaxTime", 3500);
  resting = config.getDouble("resting", -0.6);
  maxAngle = config.getDouble("maxAngle", 1.8);
}

void RaiseArm::moveArm(Arm& arm, int now) const
{
  if(now - arm.lastPrediction < msMaxTime)
  {
    // The test precedes the step, so the offset can pass maxAngle by less than one step; 1.8 rad
    // takes about 45 cycles.
    if(arm.offset < maxAngle)
      arm.offset += raiseStep;
  }
  else if(arm.offset > resting)
    arm.offset -= lowerStep;
}

void RaiseArm::update(JointRequest& jointRequest)
{
  const int now = getFrameInfo()->timeMs;
  for(int joint = 0; joint < numOfJoints; ++joint)
    jointRequest.joints[joint].hardness = 0.f;

  const int prediction = getAudioPredictionRepresentation()->prediction;
  if(prediction == leftArmPrediction)
    arms[0].lastPrediction = now;
  else if(prediction == rightArmPrediction)
    arms[1].lastPrediction = now;
  for(Arm& arm : arms)
    moveArm(arm, now);

  // Relies on the six joints of each leg being consecutive in the joint order; both legs get the
  // same angles.
  for(int i = 0; i < 6; ++i)
    for(const int firstJoint : {static_cast<int>(lHipYawPitch), static_cast<int>(rHipYawPitch)})
    {
      JointValue& joint = jointRequest.joints[firstJoint + i];
      joint.hardness = 1.f;
      joint.angle = static_cast<float>(fromDegrees(legStance[i]));
    }
  jointRequest.joints[lShoulderPitch].hardness = 1.f;
  jointRequest.joints[lShoulderPitch].angle = static_cast<float>(resting + arms[0].offset);
  jointRequest.joints[rShoulderPitch].hardness = 1.f;
  jointRequest.joints[rShoulderPitch].angle = static_cast<float>(resting + arms[1].offset);

  // Must come last to override the hardness set above; the angles stay in the request.
  if(getGamestate()->playmodeInt == noPlayMode)
    for(int joint = 0; joint < numOfJoints; ++joint)
      jointRequest.joints[joint].hardness = 0.f;
}

MAKE_MODULE(RaiseArm)
