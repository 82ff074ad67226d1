#pragma once

#include <algorithm>

/**
 * The yaw (rad, counter-clockwise positive, relative to the torso) nearest to `yaw` that
 * foot `foot` (0 left, 1 right) can take: the robot's hip yaw-pitch joints turn each foot
 * only outwards, the left one counter-clockwise and the right one clockwise.
 */
inline double outwardYaw(int foot, double yaw)
{
  return foot == 0 ? std::max(yaw, 0.) : std::min(yaw, 0.);
}
