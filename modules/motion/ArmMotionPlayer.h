#pragma once

#include <vector>

#include "framework/JointValues.h"
#include "modules/motion/ArmKeyFrame.h"

class JointCalibration;
class RobotDimensions;

/**
 * Plays one keyframe list: segment i runs from keyframe i to keyframe i + 1
 * over the duration of keyframe i + 1 (the first keyframe's duration is never
 * used). Advances at most one segment per step, carrying the overrun into the
 * next one.
 */
class ArmMotionPlayer
{
public:
  /** The list must hold at least two keyframes. */
  explicit ArmMotionPlayer(const std::vector<ArmKeyFrame>& frames) : frames(frames) {}

  /** Advances to `now` (ms) and writes the arm's joints into `joints` (unless the segment's interpolation is neither 0 nor 1). */
  void step(int now, JointValues& joints, const RobotDimensions& dimensions, const JointCalibration& calibration);

  bool isRunning() const { return running; }
  int getIndex() const { return index; }

private:
  std::vector<ArmKeyFrame> frames; // a copy: the motion table is reloaded while the player may still run
  int index = -1;                  // segment start keyframe; -1 before the first step
  int segmentStart = 0;            // ms
  int segmentDuration = 0;         // ms
  bool running = false;
};
