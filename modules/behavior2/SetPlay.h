#pragma once

#include "math/Pose2D.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/skills/representations/SkillRequest.h"

// The two requests the set plays of the restarts issue.
namespace SetPlay
{
/** Walk to a field pose around obstacles (no ball obstacle). */
inline void moveTo(SkillRequest& request, const Pose2D& target)
{
  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = target;
  moveTo.tolerance = 0.1f;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = -1.f;
}

/** A special-action kick (kind 4) towards a field point; the kick skill chooses the kick. */
inline void kickTo(SkillRequest& request, const Vector2<>& target, double angleTolerance)
{
  request.skill = SkillRequest::kick4;
  request.kickMoveToOverride = false;
  request.kickTarget = Pose2D(0.0, target);
  request.angleTolerance = angleTolerance;
  request.kickMotion = MotionId::MOTION_COUNT;
}
} // namespace SetPlay
