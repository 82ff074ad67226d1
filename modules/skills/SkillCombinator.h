#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/walk/representations/WalkCorrection.h"

MODULE(SkillCombinator)
  REQUIRES(SkillRequest)
  REQUIRES(SkillMoveToPosOutput)
  REQUIRES(SkillGetBallOutput)
  REQUIRES(SkillKickOutput)
  REQUIRES(SkillDribbleOutput)
  REQUIRES_IF_PROVIDED(WalkCorrection)
  PROVIDES(MotionRequest)
END_MODULE

/**
 * The last module of the skill layer: passes on the motion request of the
 * skill in charge (the behaviour's own for skill none) as the cycle's
 * MotionRequest, and derives the walking engine's speed command from the
 * plain walk speed. Logs one line per cycle naming the skill.
 */
class SkillCombinator : public SkillCombinatorBase
{
public:
  void update(MotionRequest& motionRequest) override;
};
