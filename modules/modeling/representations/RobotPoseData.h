#pragma once

#include "framework/Streamable.h"
#include "math/Pose2D.h"

// The robot's own pose in field coordinates of the own team: origin at the
// field centre, x towards the opponent goal, y to the left, rotation
// counter-clockwise from x (rad), lengths in m.
STREAMABLE_DATA(RobotPoseData,
  (Pose2D, pose),                 // field coordinates
  (double, validity, 0.0),        // 0..1; stays 0.0 with providers that do not estimate it
  (double, confidence, -99999.0)) // 0..1 once there was evidence; negative: none yet
END_STREAMABLE_DATA
