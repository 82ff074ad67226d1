#pragma once

/**
 * The numbering of special actions: the values of
 * MotionRequest::specialActionRequest and SpecialActionsOutput::executedSpecialAction.
 * Ids 0..14 are played from the files of SpecialActions; 15 is the generated
 * action (GeneratedSpecialAction); 16 means none. Plain ints, because requests
 * arrive from other programs with any value.
 */
struct SpecialActionId
{
  enum : int
  {
    STAND = 0,
    STAND_UP_FRONT = 1, // from lying on the front
    STAND_UP_BACK = 2,  // from lying on the back
    KICK_RIGHT = 3,     // kicks name the kicking foot
    KICK_LEFT = 4,
    KICK_RIGHT_6M = 5,
    KICK_LEFT_6M = 6,
    KICK_RIGHT_SMALL_FORWARD = 7,
    KICK_LEFT_SMALL_FORWARD = 8,
    KICK_RIGHT_SIDE = 9,
    KICK_LEFT_SIDE = 10,
    KICK_RIGHT_FORWARD_SIDE = 11,
    KICK_LEFT_FORWARD_SIDE = 12,
    KICK_RIGHT_FORWARD_SIDE_90 = 13,
    KICK_LEFT_FORWARD_SIDE_90 = 14,
    GENERATED = 15,
    NONE = 16
  };
};
