#pragma once

#include "framework/DebugContext.h"
#include "framework/Representation.h"
#include "math/Pose2D.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/skills/representations/MoveToRequest.h"

// The behaviour's one command to the skill layer per cycle. Writers fill only
// the members their skill needs; the others keep their last values.
REPRESENTATION(SkillRequest,
  (int, skill, 0),                              // Skill; ids outside 0..6 run no skill
  (MotionRequest, motionRequest),               // executed unchanged with skill none
  (MoveToRequest, moveToRequest, MoveToRequest::activeRequest()),
  (Pose2D, kickTarget),                         // field coordinates; only the translation is read
  (double, angleTolerance, 0.0),                // rad, allowed deviation of the kick direction
  (double, kickSpeed, 100.0),                   // copied into the motion request's kickSpeed by a kick
  (bool, kickMoveToOverride, false),            // the kick approaches through moveToRequest
  (int, kickMotion, MotionId::MOTION_COUNT))    // MotionId of the kick; MOTION_COUNT: the kick skill chooses

  enum Skill : int
  {
    none = 0,     // execute motionRequest unchanged
    moveToPos = 1,
    getBall = 2,  // stand behind the ball facing kickTarget
    kick3 = 3,    // speed kicks, motions 2..9
    kick4 = 4,    // special-action kicks, motions 11 then 10
    kick5 = 5,    // long special-action kicks, motions 13 then 12
    dribble = 6
  };

  void draw() override
  {
    if(debugContext && skill == moveToPos && moveToRequest.active)
      debugContext->drawing.pose("SkillRequest.moveToRequest.target", moveToRequest.target, 0, 0, 255, 0, 1.f, 0.2f);
  }
END_REPRESENTATION
