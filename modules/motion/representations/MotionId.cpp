/*
 * Names motions from a table whose entries must keep the enum's order.
 */
#include "modules/motion/representations/MotionId.h"

const char* MotionId::getName(int motion)
{
  static const char* const names[] = {
    "WALK", "SPECIAL_ACTION", "KICK_2", "KICK_3", "KICK_4", "KICK_5", "KICK_6", "KICK_7", "KICK_8", "KICK_9",
    "KICK_RIGHT", "KICK_LEFT", "KICK_RIGHT_6M", "KICK_LEFT_6M", "DEAD", "STAND", "STAND_MOTION",
    "GOALIE_MOTION", "MOTION_COUNT"};
  // Index 18 is still valid and yields "MOTION_COUNT"; -1 or 19 gives "unknown".
  return motion >= 0 && motion <= MOTION_COUNT ? names[motion] : "unknown";
}
