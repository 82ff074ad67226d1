#pragma once

/**
 * The numbering of motions: the values of MotionRequest::motion and the index
 * of the motion slots (MotionSelection::ratios). Speed kicks come in mirror
 * pairs (2/3, 4/5, 6/7, 8/9): the even id kicks with one leg, the odd id with
 * the other. The values are plain ints so they index arrays and travel in
 * streams as numbers.
 */
struct MotionId
{
  enum : int
  {
    WALK = 0,            // slot of WalkingEngineOutput
    SPECIAL_ACTION = 1,  // play MotionRequest::specialActionRequest
    KICK_2 = 2,          // speed kick; also the keyframe kick with the left foot
    KICK_3 = 3,          // speed kick; also the keyframe kick with the right foot, slot of Kick2Output
    KICK_4 = 4,
    KICK_5 = 5,
    KICK_6 = 6,
    KICK_7 = 7,
    KICK_8 = 8,
    KICK_9 = 9,
    KICK_RIGHT = 10,     // special action 3
    KICK_LEFT = 11,      // special action 4
    KICK_RIGHT_6M = 12,  // special action 5
    KICK_LEFT_6M = 13,   // special action 6
    DEAD = 14,           // all joints limp; the default request
    STAND = 15,          // special action 0
    STAND_MOTION = 16,   // slot of StandMotionOutput; only the motion selector makes it the target
    GOALIE_MOTION = 17,  // slot of GoalieMotionOutput
    MOTION_COUNT = 18    // number of slots, not a motion
  };

  /** A slot the selector and the combinator can play (0..17). */
  static constexpr bool isValid(int motion) { return motion >= 0 && motion < MOTION_COUNT; }
  /** One of the joint-speed kicks 2..9. */
  static constexpr bool isSpeedKick(int motion) { return motion >= KICK_2 && motion <= KICK_9; }
  /** The enumerator's name, "unknown" outside 0..18. */
  static const char* getName(int motion);
};
