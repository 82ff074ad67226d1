#pragma once

#include "framework/Streamable.h"
#include "math/Pose2D.h"

// A request to walk to a pose, embedded in the skill request, the skill
// outputs and the planner's choice.
STREAMABLE_DATA(MoveToRequest,
  (bool, active, false),
  (Pose2D, target),                  // m, rad, field coordinates; rotation: heading wanted at the target
  (float, tolerance, 0.f),           // passed through to SafeWalkDirection; nothing acts on it
  (bool, avoidObstacles, false),     // walk along the planner's direction instead of straight at the target
  (float, ballObstacleRadius, -1.f)) // m; above 0 the ball is a round obstacle, -1: no ball obstacle

  // What SkillRequest starts with: already active, so that switching the
  // skill to "move to a pose" needs only the target.
  static MoveToRequest activeRequest()
  {
    MoveToRequest request;
    request.active = true;
    return request;
  }
END_STREAMABLE_DATA
