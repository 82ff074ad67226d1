#include "modules/skills/SkillKick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "modules/motion/representations/MotionId.h"
#include "modules/skills/SkillGeometry.h"
#include "framework/Logging.h"

using SkillGeometry::beyond;
using SkillGeometry::rotated;

namespace
{
constexpr int noKick = MotionId::MOTION_COUNT;
constexpr double ballVisibilityRate = 0.02; // per cycle: the ball-seen flag's low-pass

bool isKickSkill(int skill)
{
  return skill == SkillRequest::kick3 || skill == SkillRequest::kick4 || skill == SkillRequest::kick5;
}

// Counts cycles; saturates instead of overflowing in a very long run.
void advance(int& counter)
{
  if(counter < 1000000)
    ++counter;
}
} // namespace

SkillKick::SkillKick()
{
  kicksOfKind[SkillRequest::kick3] = {MotionId::KICK_2, MotionId::KICK_3, MotionId::KICK_4, MotionId::KICK_5,
                                      MotionId::KICK_6, MotionId::KICK_7, MotionId::KICK_8, MotionId::KICK_9};
  kicksOfKind[SkillRequest::kick4] = {MotionId::KICK_LEFT, MotionId::KICK_RIGHT};       // special-action kicks
  kicksOfKind[SkillRequest::kick5] = {MotionId::KICK_LEFT_6M, MotionId::KICK_RIGHT_6M}; // long special-action kicks
}

void SkillKick::init()
{
  lastSkill = 0;
  kick = noKick;
  issuedKick = noKick;
  kickIssuedTime = 0;
  kickActiveTime = 0;
  kickStarted = false;
  rightStanceCounter = leftStanceCounter = 0;
  visibility = 0.0;
  const KickParameters* first = findParameters(MotionId::KICK_2);
  haveKickParameters = first != nullptr;
  if(first)
    kickParameters = *first;
}

const KickParameters* SkillKick::findParameters(int kickNumber) const
{
  const auto& kicks = getSkillKickParameters()->kicks;
  const auto entry = kicks.find(kickNumber);
  return entry == kicks.end() ? nullptr : &entry->second;
}

void SkillKick::reportMissing(int kickNumber)
{
  const std::uint32_t bit = kickNumber >= 0 && kickNumber < 32 ? 1u << kickNumber : 1u << 31;
  if(reportedKicks & bit)
    return;
  reportedKicks |= bit;
  logging::info("SkillKick: kick %d has no kick parameters and is not used\n", kickNumber);
}

void SkillKick::reportNoKick(int skill)
{
  const std::uint32_t bit = 1u << skill;
  if(reportedSkills & bit)
    return;
  reportedSkills |= bit;
  logging::info("SkillKick: no kick of skill %d has kick parameters; the robot does not kick\n", skill);
}

void SkillKick::update(SkillKickOutput& output)
{
  const SkillRequest& request = *getSkillRequest();
  const int now = getFrameInfo()->timeMs;
  trackKick(now);
  if(standAfterSpeedKick(now, output))
    return;

  output.active = isKickSkill(request.skill);
  if(!kickStarted && !output.active)
  {
    kick = noKick;
    return;
  }
  if(request.skill != lastSkill)
    kick = noKick;
  lastSkill = request.skill;
  selectKick(request, output.active);

  const BallPos& ball = *getBallPos();
  const Vector3<>& percept = getBallPercept()->pos;
  if((ball.relativePos - Vector2<>(percept.x, percept.y)).abs() > abortPerceptDist(config))
    kickStarted = false;
  if(kick != noKick && startKick(now, request, output))
    return;
  approachBall(request, output);
}

void SkillKick::trackKick(int now)
{
  visibility += ballVisibilityRate * ((getBallPercept()->updated ? 1.0 : 0.0) - visibility);
  const MotionSelection* motionSelection = getMotionSelection(); // last cycle's: motion control runs later
  if(motionSelection && motionSelection->target == issuedKick)
    kickActiveTime = now;
}

bool SkillKick::standAfterSpeedKick(int now, SkillKickOutput& output)
{
  // Stand after a speed kick, also if the behaviour has moved on meanwhile.
  if(now - kickIssuedTime >= msWaitAfterKick(config) || lastSkill != SkillRequest::kick3)
    return false;
  output.moveToRequest.active = false;
  output.active = true;
  output.motionRequest.motion = MotionId::STAND;
  return true;
}

void SkillKick::selectKick(const SkillRequest& request, bool active)
{
  // A started kick keeps the kick its start test passed for: that test checked
  // this kick's foot against the ball and its stepping phase. Chosen afresh
  // while the robot stood waiting (the panic kick's aim swaps sides as the
  // opponent sways), the other foot's kick went off with the ball at the wrong
  // foot, and the kicker missed it and fell.
  if(request.kickMotion == noKick)
  {
    if(!kickStarted || kick == noKick)
      chooseKick();
  }
  else
    kick = request.kickMotion;

  const KickParameters* parameters = kick == noKick ? nullptr : findParameters(kick);
  haveKickParameters = parameters != nullptr;
  if(parameters)
    kickParameters = *parameters;
  else if(kick != noKick)
  {
    // An explicit kick motion without a record (or no kick motion at all): no kick.
    if(active)
      reportMissing(kick);
    kick = noKick;
  }
}

bool SkillKick::startKick(int now, const SkillRequest& request, SkillKickOutput& output)
{
  if(!kickStarted && canStartKick())
  {
    kickStarted = true;
    kickStartTime = now;
  }
  if(!kickStarted)
    return false;
  MotionRequest& motion = output.motionRequest;
  output.moveToRequest.active = false;
  if(now - kickStartTime < static_cast<int>(kickParameters.waitBeforeKick * 1000.0))
  {
    motion.motion = MotionId::STAND;
    return true;
  }
  motion.motion = kick;
  motion.kickSpeed = request.kickSpeed;
  kickIssuedTime = now;
  visibility = 0.0;
  kickStarted = false;
  kickActiveTime = now;
  issuedKick = kick;
  return true;
}

void SkillKick::approachBall(const SkillRequest& request, SkillKickOutput& output)
{
  MoveToRequest& moveTo = output.moveToRequest;
  if(request.kickMoveToOverride && kick == noKick)
  {
    moveTo = request.moveToRequest;
    return;
  }
  if(!haveKickParameters)
  {
    // Nothing to approach: no kick of the kind can be used. Stand.
    moveTo.active = false;
    output.motionRequest.motion = MotionId::STAND;
    return;
  }
  const Pose2D approach = computeApproachPose(kickParameters);
  const Vector2<>& p = getRobotPose()->pose.translation;
  moveTo.active = true;
  moveTo.target.rotation = approach.rotation;
  moveTo.target.translation = p + (approach.translation - p) * kickParameters.approachSpeed;
  moveTo.tolerance = 0.f;
  moveTo.avoidObstacles = getBallPos()->relativePos.abs() > ignoreObstacleBallDist(config);
  moveTo.ballObstacleRadius = -1.f;
}

void SkillKick::chooseKick()
{
  const SkillRequest& request = *getSkillRequest();
  const Pose2D& pose = getRobotPose()->pose;
  const Vector2<>& b = getBallPos()->absPos;
  const double D = (request.kickTarget.translation - b).angle(); // the wanted ball direction

  const auto footDistance = [&](const KickParameters& parameters) {
    return (b - (pose.translation + rotated(parameters.foot, pose.rotation))).abs();
  };
  double bestAngle = std::numeric_limits<double>::infinity();
  double bestFoot = std::numeric_limits<double>::infinity();
  if(haveKickParameters)
  {
    bestAngle = std::abs(normalizeAngle(pose.rotation + kickParameters.angle - D));
    bestFoot = footDistance(kickParameters);
  }

  if(request.skill < 0 || request.skill >= static_cast<int>(kicksOfKind.size()))
    return;
  bool anyRecord = false;
  for(const int k : kicksOfKind[request.skill])
  {
    const KickParameters* parameters = findParameters(k);
    if(!parameters)
      continue;
    anyRecord = true;
    if(request.kickMoveToOverride)
    {
      const Pose2D approach = computeApproachPose(*parameters);
      if(!((approach.translation - request.moveToRequest.target.translation).abs() < 0.03))
        continue;
    }
    const double e = std::abs(normalizeAngle(pose.rotation + parameters->angle - D));
    const double f = footDistance(*parameters);
    if(kick == noKick || e < bestAngle - 0.2 || (std::abs(e - bestAngle) < 0.2 && f < bestFoot - 0.02))
    {
      kick = k;
      bestAngle = e;
      bestFoot = f;
    }
  }
  if(!anyRecord && !kicksOfKind[request.skill].empty())
    reportNoKick(request.skill);
}

Pose2D SkillKick::computeApproachPose(const KickParameters& parameters) const
{
  const SkillRequest& request = *getSkillRequest();
  const Pose2D& pose = getRobotPose()->pose;
  const Vector2<>& b = getBallPos()->absPos;
  const Vector2<> t = request.kickTarget.translation - b;

  // The robot heading that sends the ball along t.
  const float direction = static_cast<float>(std::atan2(t.y, t.x));
  double h = normalizeAngle(direction - parameters.angle);
  // Within the angle tolerance the robot keeps its heading.
  const bool keepHeading = std::abs(h - pose.rotation) < request.angleTolerance;

  // The foot's offset across the kick direction, in robot coordinates.
  const double lateral = rotated(parameters.foot, -parameters.angle).y;
  const Vector2<> L = rotated(Vector2<>(0.0, lateral), parameters.angle);
  const Vector2<> d = b - (pose.translation + rotated(L, pose.rotation));
  // How far the robot stands off the line of the kick, measured along the way
  // the kick will send the ball: with the heading kept that is the heading's
  // own kick direction, not t. Measured against t, a robot already behind the
  // ball on its own kick line counted as coming from the side by the heading's
  // difference; beyond distAngleStart that backed the approach point off, the
  // ball never came within the foot's reach, and the striker stood beside the
  // ball for good (seen at the goal line, where the tolerance is widest).
  const Vector2<> kickLine = keepHeading ? rotated(Vector2<>(1.0, 0.0), pose.rotation + parameters.angle) : t;
  const float phi = static_cast<float>(normalizeAngle(SkillGeometry::signedAngle(kickLine, d)));

  // Coming from the side, the approach point swings round the ball and backs off further.
  const float s = beyond(phi, static_cast<float>(pi_4));
  const float e = beyond(phi, static_cast<float>(parameters.distAngleStart));
  const double backOff = parameters.dist + std::min(parameters.distAngleFactor * std::abs(e), parameters.distMax);
  const double length = t.abs();
  const Vector2<> o = length == 0.0 ? t : t * (-backOff / length);

  if(keepHeading)
    h = static_cast<float>(pose.rotation);
  return Pose2D(h, b + rotated(o, s) - rotated(parameters.foot, h));
}

bool SkillKick::canStartKick()
{
  const ForceData& force = *getForceData();
  // Single support on one foot: it carries more than the support force, the
  // other one at most the swing force or was not measured. A support force
  // above the robot's weight would never be met, and no kick would start.
  const double support = supportMinForce(config);
  const double swing = swingMaxForce(config);
  const bool rightSupport = force.updatedRight && force.vectorRight.z > support &&
                            (!force.updatedLeft || force.vectorLeft.z <= swing);
  const bool leftSupport = force.updatedLeft && force.vectorLeft.z > support &&
                           (!force.updatedRight || force.vectorRight.z <= swing);
  if(rightSupport)
    rightStanceCounter = 0;
  else
    advance(rightStanceCounter);
  if(leftSupport)
    leftStanceCounter = 0;
  else
    advance(leftStanceCounter);

  const int now = getFrameInfo()->timeMs;
  const double minVisibility = minBallVisibilityForKick(config);
  const int minBetweenStarts = minMillisecondsBetweenKickStarts(config);
  const int minBetweenKicks = minMillisecondsBetweenKicks(config);
  if(visibility < minVisibility || now - kickIssuedTime < minBetweenStarts || now - kickActiveTime < minBetweenKicks)
    return false;

  const SkillRequest& request = *getSkillRequest();
  const Pose2D& pose = getRobotPose()->pose;
  const Vector2<>& b = getBallPos()->absPos;
  const KickParameters& p = kickParameters;
  const bool footAtBall = (p.foot - getBallPos()->relativePos).abs() <= p.footDistMax;
  const bool direction =
    std::abs(normalizeAngle(pose.rotation + p.angle - (request.kickTarget.translation - b).angle())) <=
    request.angleTolerance;
  // The kick starts in the cycle after single support on the other foot ended.
  const bool phase = p.kickWithLeft ? rightStanceCounter == 1 : leftStanceCounter == 1;
  return footAtBall && direction && phase;
}

MAKE_MODULE(SkillKick)
