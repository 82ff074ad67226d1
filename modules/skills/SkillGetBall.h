#pragma once

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(SkillGetBall)
  REQUIRES(SkillRequest)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(ActiveFoot)
  PROVIDES(SkillGetBallOutput)
END_MODULE

/**
 * Skill 2: requests the pose behind the ball, facing the kick target, with the
 * active foot's kick point at the ball. Coming from the side it keeps its
 * distance from the ball and swings around it. It never walks by itself: a
 * planner and the move-to-pose skill execute the request.
 */
class SkillGetBall : public SkillGetBallBase
{
public:
  void update(SkillGetBallOutput& output) override;
};
