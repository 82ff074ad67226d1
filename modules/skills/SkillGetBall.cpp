#include "modules/skills/SkillGetBall.h"

#include <algorithm>
#include <cmath>

#include "modules/skills/SkillGeometry.h"

using SkillGeometry::beyond;
using SkillGeometry::rotated;

void SkillGetBall::update(SkillGetBallOutput& output)
{
  const SkillRequest& request = *getSkillRequest();
  output.active = request.skill == SkillRequest::getBall;
  if(!output.active)
    return;

  const Vector2<>& b = getBallPos()->absPos;
  const Vector2<>& p = getRobotPose()->pose.translation;
  const Vector2<> t = request.kickTarget.translation - b; // the kick direction
  const Vector2<> c = b - p;                              // from the robot to the ball

  // 0 when the robot stands behind the ball on the line to the target.
  const float phi = SkillGeometry::signedAngle(t, c);
  const float e1 = beyond(phi, static_cast<float>(pi / 16.0));
  const float e2 = beyond(phi, static_cast<float>(pi_4));

  // Back off behind the ball the more the robot comes from the side, at most 0.3 m;
  // beyond 45 degrees off the line the point swings round towards the robot.
  const double backOff = std::min(0.2 * std::abs(e1), 0.3);
  Vector2<> offset;
  if(t.abs() != 0.0)
    offset = t * (-backOff / t.abs());
  offset.rotate(e2);
  const float h = static_cast<float>(std::atan2(t.y, t.x));

  MoveToRequest& moveTo = output.moveToRequest;
  moveTo.active = true;
  moveTo.target.translation = b + offset - rotated(getActiveFoot()->kickPoint, h);
  moveTo.target.rotation = h;
  moveTo.tolerance = 0.1f;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = -1.f;
}

MAKE_MODULE(SkillGetBall)
