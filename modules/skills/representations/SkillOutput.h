#pragma once

#include "framework/Streamable.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/skills/representations/MoveToRequest.h"

// What a skill hands on: where it wants to be walked (for the path planner)
// and the motion it wants executed (for the skill combinator).
STREAMABLE_DATA(SkillOutput,
  (MoveToRequest, moveToRequest),
  (MotionRequest, motionRequest))
END_STREAMABLE_DATA
