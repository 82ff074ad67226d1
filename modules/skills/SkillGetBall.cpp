/*
 * While get-ball is requested, recomputes the walk target behind the ball each cycle from current
 * positions, keeping no state of its own.
 */
#include "modules/skills/SkillGetBall.h"

#include "modules/skills/SkillGeometry.h"

void SkillGetBall::update(SkillGetBallOutput& output)
{
  const SkillRequest& request = *getSkillRequest();
  output.active = request.skill == SkillRequest::getBall;
  if(!output.active)
    return;

  MoveToRequest& moveTo = output.moveToRequest;
  moveTo.active = true;
  moveTo.target = SkillGeometry::getBallPose(getBallPos()->absPos, request.kickTarget.translation,
                                             getRobotPose()->pose.translation, getActiveFoot()->kickPoint);
  moveTo.tolerance = 0.1f;
  moveTo.avoidObstacles = true;
  // Negative: the ball is no obstacle, since the target lies right behind it.
  moveTo.ballObstacleRadius = -1.f;
}

MAKE_MODULE(SkillGetBall)
