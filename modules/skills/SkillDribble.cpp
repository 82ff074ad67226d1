#include "modules/skills/SkillDribble.h"

#include <algorithm>
#include <cmath>

#include "modules/skills/SkillGeometry.h"

using SkillGeometry::rotated;

void SkillDribble::init()
{
  dribbling = false;
  visibility = 0.0;
}

void SkillDribble::update(SkillDribbleOutput& output)
{
  const SkillRequest& request = *getSkillRequest();
  output.active = request.skill == SkillRequest::dribble;
  if(!output.active)
    return;

  // While dribbling the robot's own estimate of the ball.
  const BallPosData& ball = dribbling ? static_cast<const BallPosData&>(*getLocalBallPos())
                                      : static_cast<const BallPosData&>(*getBallPos());
  const Vector2<>& b = ball.absPos;
  const Vector2<>& bRel = ball.relativePos;
  const double ballDist = bRel.abs();
  const bool wasDribbling = dribbling;

  visibility += 0.02 * ((getBallPercept()->updated ? 1.0 : 0.0) - visibility);

  const Pose2D& pose = getRobotPose()->pose;
  const Vector2<>& p = pose.translation;
  const double rho = pose.rotation;
  const Vector2<>& T = request.kickTarget.translation;
  const Vector2<>& kickPoint = getActiveFoot()->kickPoint;

  // How far the ball lies off the robot's line of sight to the target (100: target behind).
  const float phi1 = static_cast<float>(toDegrees(SkillGeometry::signedAngle(Vector2<>(1.0, 0.0).rotate(rho), T - p)));
  const float targetShift =
    std::abs(phi1) <= 90.f ? static_cast<float>((b - T).abs() * std::sin(fromDegrees(std::abs(phi1)))) : 100.f;

  // 0 when the foot's lateral point lies behind the ball on the line to the target.
  const Vector2<> F = p + rotated(Vector2<>(0.0, kickPoint.y), rho);
  const float phi2 = static_cast<float>(toDegrees(normalizeAngle(SkillGeometry::signedAngle(T - b, b - F))));

  if(dribbling)
  {
    const double stopDistance = stopBallDist(config);
    const double stopAngle = stopAngleToBallAndTarget(config);
    const double stopShift = stopTargetShift(config);
    if(ballDist > stopDistance || (std::abs(phi2) > stopAngle && targetShift > stopShift) || visibility < 0.01)
      dribbling = false;
  }
  else
  {
    const double startDistance = startBallDist(config);
    const double startAngle = startAngleToBallAndTarget(config);
    const double startShift = startTargetShift(config);
    const float lateral = static_cast<float>(ballDist * std::sin(bRel.angle()) - kickPoint.y);
    if(std::abs(lateral) < 0.05f && ballDist < startDistance &&
       (std::abs(phi2) < startAngle || targetShift < startShift) && visibility > 0.1)
      dribbling = true;
  }

  MoveToRequest& moveTo = output.moveToRequest;
  if(!dribbling)
  {
    // Positioning: the get-ball pose behind the ball.
    moveTo.active = true;
    moveTo.target = SkillGeometry::getBallPose(b, T, p, kickPoint);
    moveTo.tolerance = 0.1f;
    moveTo.avoidObstacles = ballDist > ignoreObstacleBallDist(config);
    moveTo.ballObstacleRadius = -1.f;
    return;
  }

  // Dribbling: walk from the foot's lateral point through the ball (robot coordinates).
  Vector2<> w = rotated(b - F, -rho);

  float bestBallDistance = 100.f; // m
  float opponentDistance = 100.f; // that opponent's distance to this robot, m
  float alpha = 0.f;              // degrees from the heading to the direction ball -> opponent
  for(const OtherRobotsData::Robot& robot : getOtherRobots()->opponents)
  {
    const float distance = static_cast<float>((robot.pose.translation - b).abs());
    if(distance < bestBallDistance)
    {
      bestBallDistance = distance;
      opponentDistance = static_cast<float>((robot.pose.translation - p).abs());
      alpha = static_cast<float>(toDegrees(normalizeAngle((robot.pose.translation - b).angle() - rho)));
    }
  }
  // Swerve away from an opponent at the ball: at least 80 degrees off its direction.
  if(ballDist < 0.17 && opponentDistance < 1.6f && std::abs(alpha) < 80.f)
    w.rotate(fromDegrees(alpha > 0.f ? alpha - 80.f : alpha + 80.f));
  // The first dribbling target is a short step, so the walk starts gently.
  w.normalize(wasDribbling ? 1.0 : 0.09);

  moveTo.active = true;
  moveTo.target.translation = p + rotated(w, rho);
  moveTo.target.rotation = rho;
  moveTo.tolerance = 0.1f;
  moveTo.avoidObstacles = ballDist > 0.3;
  moveTo.ballObstacleRadius = -1.f;
}

MAKE_MODULE(SkillDribble)
