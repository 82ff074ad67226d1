#pragma once

#include "framework/Streamable.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"

/** Where and how a dribbled ball is to go (relative to the robot). */
STREAMABLE(WalkRequestDribbleTarget,
  (Vector2<>, target, Vector2<>()),
  (Vector2<>, dribbleSpeed, Vector2<>()),
  (Pose2D, ballPosition, Pose2D()),
  (bool, left, false))
END_STREAMABLE

/**
 * The full walk command of the pendulum walking engine. The engine works in
 * millimetres: speeds in mm/s and rad/s (or fractions of its maximum speeds,
 * see `mode`), targets in mm and rad, relative to the robot.
 */
STREAMABLE(WalkRequest,
  // 2: walk to `target` with `speed` as the allowed fraction of each maximum speed;
  // 1: `speed` as fractions of the maximum speeds; otherwise `speed` in mm/s, rad/s
  (int, mode, 0),
  (Pose2D, speed, Pose2D()),
  (Pose2D, target, Pose2D()),
  (bool, pedantic, false),
  (bool, dribbling, false),
  (bool, armContactReactionEnabled, false),
  (WalkRequestDribbleTarget, dribbleTarget, WalkRequestDribbleTarget()),
  (int, kickType, 0), // KickType
  (Vector2<>, kickBallPosition, Vector2<>()),
  (Vector2<>, kickTarget, Vector2<>()))

  using DribbleTarget = WalkRequestDribbleTarget;

  enum Mode : int
  {
    speedMode = 0,
    percentageSpeedMode = 1,
    targetMode = 2
  };

  // An odd kick k plays the kick file numbered k; an even kick plays k - 1
  // mirrored (the y coordinates of ball position and kick target negated).
  enum KickType : int
  {
    noKick = 0
  };
END_STREAMABLE
