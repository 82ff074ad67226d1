#include "modules/skills/SkillMoveToPos.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace
{
constexpr float avoidFrom = 0.1f;                 // m from the target: the obstacle-free direction is used farther away
constexpr float nearTargetDistance = 0.2f;        // m: turn to the target heading nearer than this
constexpr double restingSpeed = 5.0;              // mm/s: the walking engine counts as at rest below
constexpr double leastSideSpeed = 5.0;            // mm/s: slower sideways requests are dropped
constexpr double backwardsEnterBehind = 1.0;      // m towards the own goal: walk backwards ...
constexpr float backwardsEnterDistance = 5.f;     // m, ... to a target nearer than this
constexpr double backwardsLeaveBehind = 1.0;      // m towards the opponent goal: walk forwards again ...
constexpr float backwardsLeaveDistance = 6.f;     // m, ... or when the target is farther than this
constexpr float walkAngleHysteresis = 15.f;       // deg around max_walk_angle
constexpr float walkAnyDirectionDistance = 1.5f;  // m: nearer targets are walked to in any direction
constexpr float walkStartDistance = 0.3f;         // m: nearer targets are first turned to
constexpr float alignedDegrees = 20.f;            // deg between the bearing and the target heading
constexpr float arrivedDistance = 0.1f;           // m: here a remaining turn stops the walk ...
constexpr float turnMarginDegrees = 2.f;          // deg, ... when it is this much beyond min_turn_ang_to_goal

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
  const Settings settings = readSettings();

  const Pose2D& pose = getRobotPose()->pose;
  const Pose2D& target = direction.moveToRequest.target;
  const Vector2<> d = target.translation - pose.translation; // field frame, m
  const float dist = static_cast<float>(d.abs());
  const Bearing toward = bearing(pose, target, d, dist);
  Vector2<> v = direction.moveToRequest.avoidObstacles && dist >= avoidFrom ? direction.direction : d;

  if(nearTarget && dist > settings.leaveNearDistance)
    nearTarget = false;
  if(!nearTarget && dist < nearTargetDistance)
    nearTarget = true;
  const float X = nearTarget ? toward.atTarget : toward.toTarget;
  updateWalking(settings, X, dist, toward);
  const WalkingEngineOutput* walkingEngineOutput = getWalkingEngineOutput();
  if(!walkingEngineOutput || walkingEngineOutput->speed.translation.abs() < restingSpeed)
    stopped = true;

  float speed = 0.f;
  float rotation = 0.f;
  speedAndRotation(settings, X, dist, speed, rotation);
  v.normalize(speed);
  v.rotate(-pose.rotation);

  MotionRequest& motion = output.motionRequest;
  motion.motion = MotionId::WALK;
  motion.walkRequest.rotation = rotation;
  motion.walkRequest.translation.x = v.x;
  motion.walkRequest.translation.y = std::abs(v.y) > leastSideSpeed ? v.y : 0.0;
}

SkillMoveToPos::Settings SkillMoveToPos::readSettings()
{
  Settings settings;
  settings.maxSpeed = maxWalkSpeed(config);
  settings.minSpeed = minWalkSpeed(config);
  avoidDangerSpeed(config);
  settings.minTurnAngle = minTurnAngToGoal(config);
  settings.maxTurnStand = maxTurnSpeedStand(config);
  settings.maxTurnWalk = maxTurnSpeedWalk(config);
  settings.leaveNearDistance = turnDestRotationDist(config);
  settings.brakeDistance = breakDistance(config);
  settings.turnP = turnPValue(config);
  settings.walkAngle = maxWalkAngle(config);
  return settings;
}

SkillMoveToPos::Bearing SkillMoveToPos::bearing(const Pose2D& pose, const Pose2D& target, const Vector2<>& d,
                                                float dist)
{
  const float heading = static_cast<float>(toDegrees(pose.rotation));
  Bearing result;
  result.toTarget = static_cast<float>(toDegrees(d.angle())) - heading;
  result.atTarget = static_cast<float>(toDegrees(target.rotation)) - heading;
  if(keepForwardOrientation)
  {
    // A target more than 1 m towards the own goal is walked to backwards.
    if(backwards && (d.x > backwardsLeaveBehind || dist > backwardsLeaveDistance))
      backwards = false;
    if(!backwards && d.x < -backwardsEnterBehind && dist < backwardsEnterDistance)
      backwards = true;
    if(backwards)
      result.toTarget += 180.f;
  }
  result.toTarget = normalizeDegrees(result.toTarget);
  result.atTarget = normalizeDegrees(result.atTarget);
  return result;
}

void SkillMoveToPos::updateWalking(const Settings& settings, float X, float dist, const Bearing& toward)
{
  const float minTurnAngle = settings.minTurnAngle;
  const float walkAngle = settings.walkAngle;
  const float absX = std::abs(X);
  // Walking goes on while the target lies roughly ahead or behind (the walk is
  // omnidirectional), with a hysteresis around max_walk_angle.
  const float startAngle = walkAngle - walkAngleHysteresis;
  const float stopAngle = walkAngle + walkAngleHysteresis;
  if(!walking && (absX < startAngle || absX > 180.f - startAngle || dist < walkAnyDirectionDistance) &&
     (dist > walkStartDistance || absX < minTurnAngle))
    walking = true;
  if(walking && ((absX > stopAngle && absX < 180.f - stopAngle &&
                  (dist > walkAnyDirectionDistance || std::abs(toward.atTarget - toward.toTarget) < alignedDegrees)) ||
                 (dist < arrivedDistance && absX > minTurnAngle + turnMarginDegrees)))
  {
    walking = false;
    stopped = false;
  }
}

void SkillMoveToPos::speedAndRotation(const Settings& settings, float X, float dist, float& speed,
                                      float& rotation) const
{
  const float maxSpeed = settings.maxSpeed;
  const float minSpeed = settings.minSpeed;
  const float brakeDistance = settings.brakeDistance;
  const float turnP = settings.turnP;
  if(walking)
  {
    speed = dist > brakeDistance ? maxSpeed : minSpeed + (maxSpeed - minSpeed) * dist / brakeDistance;
    rotation = clampSymmetric(X * turnP, settings.maxTurnWalk);
  }
  else if(stopped)
    rotation = clampSymmetric(X * turnP, settings.maxTurnStand);
  // else: wait with zero speed until the engine has come to rest
}

MAKE_MODULE(SkillMoveToPos)
