#pragma once

#include "framework/Representation.h"
#include "framework/JointValues.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/motion/representations/WalkRequest.h"

#include <cstdint>

// What the selected walking engine hands to the rest of the system. The first
// two fields are laid out like a motion output.
REPRESENTATION(WalkingEngineOutput,
  (bool, active, false),                         // the provider produced joints for this cycle
  (JointValues, joints, JointValues()),          // rad; entries 0..21 in JointId order
  (Pose2D, speed, Pose2D()),                     // mm/s, rad/s
  (Pose2D, accumulatedOdometry, Pose2D()),       // m, rad, since the provider started
  (std::uint64_t, odometryTime, 0),              // FrameInfo time (ms) of the last odometry advance
  (bool, standing, false),                       // no step is being executed
  (Pose2D, odometryOffset, Pose2D()),            // mm, rad; this cycle's displacement
  (Pose2D, upcomingOdometryOffset, Pose2D()),    // mm, rad; still to come in the current step
  (bool, upcomingOdometryOffsetValid, false),
  (bool, isLeavingPossible, true),               // motion control may switch to another motion now
  // [0, 0.5) while the right foot supports, [0.5, 1) while the left one does,
  // -1 when the provider does not know
  (float, positionInWalkCycle, -1.f),
  (float, reservedValue, 0.f),
  (WalkRequest, executedWalk, WalkRequest()),    // the walk request being executed, with the kick actually played
  (Vector3<>, reservedVector, Vector3<>()))
END_REPRESENTATION
