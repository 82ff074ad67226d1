#pragma once

#include <vector>

#include "modules/motion/ArmKeyFrame.h"

/**
 * One loaded arm motion: the keyframes of the section "leftArm" and those of
 * every other section (including lines before the first section header).
 * Each list with at least two keyframes plays as one ArmMotionPlayer.
 */
struct ArmMotionData
{
  std::vector<ArmKeyFrame> leftArmFrames;
  std::vector<ArmKeyFrame> otherFrames;
};
