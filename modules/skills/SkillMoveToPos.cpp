#include "modules/skills/SkillMoveToPos.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace
{
// Into [-180, 180] by whole turns (degrees, single precision). Values too
// large for stepping by 360 are reduced first; a non-finite angle counts as 0.
float normalizeDegrees(float angle)
{
  if(!std::isfinite(angle))
    return 0.f;
  if(std::abs(angle) > 720.f)
    angle = std::fmod(angle, 360.f);
  while(angle > 180.f)
    angle -= 360.f;
  while(angle < -180.f)
    angle += 360.f;
  return angle;
}

// Clamps to [-limit, limit]; a limit that is not positive allows no rotation.
float clampSymmetric(float value, float limit)
{
  return limit > 0.f ? std::clamp(value, -limit, limit) : 0.f;
}
} // namespace

void SkillMoveToPos::init()
{
  keepForwardOrientation = config.getBool("keepForwardOrientation", true);
}

void SkillMoveToPos::update(SkillMoveToPosOutput& output)
{
  const SafeWalkDirection& direction = *getSafeWalkDirection();
  output.active = direction.active;
  if(!output.active)
  {
    // A new request starts by turning in place.
    nearTarget = false;
    walking = false;
    stopped = true;
    return;
  }

  const float maxSpeed = maxWalkSpeed(config);
  const float minSpeed = minWalkSpeed(config);
  avoidDangerSpeed(config);
  const float minTurnAngle = minTurnAngToGoal(config);
  const float maxTurnStand = maxTurnSpeedStand(config);
  const float maxTurnWalk = maxTurnSpeedWalk(config);
  const float leaveNearDistance = turnDestRotationDist(config);
  const float brakeDistance = breakDistance(config);
  const float turnP = turnPValue(config);
  const float walkAngle = maxWalkAngle(config);

  const Pose2D& pose = getRobotPose()->pose;
  const Pose2D& target = direction.moveToRequest.target;
  const float heading = static_cast<float>(toDegrees(pose.rotation));
  const Vector2<> d = target.translation - pose.translation; // field frame, m
  const float dist = static_cast<float>(d.abs());
  float A = static_cast<float>(toDegrees(d.angle())) - heading;            // bearing of the target
  float B = static_cast<float>(toDegrees(target.rotation)) - heading;      // heading error at the target

  if(keepForwardOrientation)
  {
    // A target more than 1 m towards the own goal is walked to backwards.
    if(backwards && (d.x > 1.0 || dist > 6.f))
      backwards = false;
    if(!backwards && d.x < -1.0 && dist < 5.f)
      backwards = true;
    if(backwards)
      A += 180.f;
  }
  A = normalizeDegrees(A);
  B = normalizeDegrees(B);

  Vector2<> v = direction.moveToRequest.avoidObstacles && dist >= 0.1f ? direction.direction : d;

  if(nearTarget && dist > leaveNearDistance)
    nearTarget = false;
  if(!nearTarget && dist < 0.2f)
    nearTarget = true;
  const float X = nearTarget ? B : A;
  const float absX = std::abs(X);

  // Walking goes on while the target lies roughly ahead or behind (the walk is
  // omnidirectional), with a 15 degree hysteresis around max_walk_angle.
  const float startAngle = walkAngle - 15.f;
  const float stopAngle = walkAngle + 15.f;
  if(!walking && (absX < startAngle || absX > 180.f - startAngle || dist < 1.5f) &&
     (dist > 0.3f || absX < minTurnAngle))
    walking = true;
  if(walking && ((absX > stopAngle && absX < 180.f - stopAngle && (dist > 1.5f || std::abs(B - A) < 20.f)) ||
                 (dist < 0.1f && absX > minTurnAngle + 2.f)))
  {
    walking = false;
    stopped = false;
  }
  const WalkingEngineOutput* walkingEngineOutput = getWalkingEngineOutput();
  if(!walkingEngineOutput || walkingEngineOutput->speed.translation.abs() < 5.0) // mm/s
    stopped = true;

  float speed = 0.f;
  float rotation = 0.f;
  if(walking)
  {
    speed = dist > brakeDistance ? maxSpeed : minSpeed + (maxSpeed - minSpeed) * dist / brakeDistance;
    rotation = clampSymmetric(X * turnP, maxTurnWalk);
  }
  else if(stopped)
    rotation = clampSymmetric(X * turnP, maxTurnStand);
  // else: wait with zero speed until the engine has come to rest

  v.normalize(speed);
  v.rotate(-pose.rotation);

  MotionRequest& motion = output.motionRequest;
  motion.motion = MotionId::WALK;
  motion.walkRequest.rotation = rotation;
  motion.walkRequest.translation.x = v.x;
  motion.walkRequest.translation.y = std::abs(v.y) > 5.0 ? v.y : 0.0;
}

MAKE_MODULE(SkillMoveToPos)
