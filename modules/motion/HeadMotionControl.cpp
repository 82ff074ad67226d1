#include "modules/motion/HeadMotionControl.h"

#include <algorithm>
#include <cmath>

#include "framework/DebugRegistry.h"

namespace
{
constexpr double notRequested = HeadMotionRequest::notRequested;

// A non-finite value (e.g. from a broken network request) is treated like an
// axis without request, so it can never stick in the command.
bool isRequested(double angle)
{
  return angle != notRequested && std::isfinite(angle);
}
} // namespace

HeadMotionControl::HeadMotionControl()
{
  maxSpeed = config.bindDouble("maxSpeed", 0.005);
  acceleration = config.bindFloat("acceleration", 0.0025f);
  accelerationDebug = registerDebugModify("module:HeadMotionControl:acceleration");
}

void HeadMotionControl::update(HeadJointRequest& headJointRequest)
{
  float accelerationValue = acceleration;
  // The access count tells the debug server that there is a new value to send.
  if(accelerationDebug->watchCount.load() > 0 || accelerationDebug->setMode.load() != 0)
  {
    applyDebugModify(*accelerationDebug, accelerationValue);
    ++accelerationDebug->accessCount;
  }
  const double accel = accelerationValue;
  const double speedLimit = maxSpeed;

  // Start from last cycle's command; an axis that had none starts where the joint is.
  const JointValues& measured = getJointData()->joints;
  const double previousPan = headJointRequest.pan.angle;
  const double previousTilt = headJointRequest.tilt.angle;
  const Vector2<> from(isRequested(previousPan) ? previousPan : measured[0].angle,
                       isRequested(previousTilt) ? previousTilt : measured[1].angle);

  const HeadMotionRequest& request = *getHeadMotionRequest();
  const bool panRequested = isRequested(request.pan);
  const bool tiltRequested = isRequested(request.tilt);
  const Vector2<> to(panRequested ? request.pan : 0.0, tiltRequested ? request.tilt : 0.0);

  Vector2<> step = to - from;
  const double distance = step.abs();
  // Fast enough to stop at the target with the given deceleration: v^2 = 2 a d.
  const double speed = std::min(speedLimit, std::sqrt(2.0 * accel * distance));
  if(distance > speed && distance != 0.0)
    step *= speed / distance;

  const Vector2<> change = step - lastStep;
  const double changeLength = change.abs();
  if(changeLength > accel)
    step = lastStep + change * (accel / changeLength);

  headJointRequest.pan.angle = panRequested ? static_cast<float>(from.x + step.x) : HeadJointRequest::notRequested;
  headJointRequest.tilt.angle = tiltRequested ? static_cast<float>(from.y + step.y) : HeadJointRequest::notRequested;
  headJointRequest.pan.hardness = 1.f;
  headJointRequest.tilt.hardness = 1.f;
  lastStep = step;
}

MAKE_MODULE(HeadMotionControl)
