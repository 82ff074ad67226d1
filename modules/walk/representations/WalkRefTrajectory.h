#pragma once

#include "framework/Representation.h"
#include "modules/walk/representations/WalkRecords.h"

using WalkRefStates = WalkState[2];
using WalkRefFootPoses = Pose2D[2];

/** The reference gait cycle: a left-support step followed by a right-support step. */
REPRESENTATION(WalkRefTrajectory,
  (double, stepTime, 0.),          // s, duration of each step
  (WalkRefStates, states),         // 0: start of the cycle, 1: after the left-support step
  (WalkRefFootPoses, footPoses))   // landing poses of the left (0) and right (1) foot, torso frame
END_REPRESENTATION
