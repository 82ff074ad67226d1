#pragma once

#include "math/Pose3D.h"

/**
 * One key frame of a goalie motion: where the feet are to be relative to the
 * centre of mass (torso axes, m and rad) when the key frame ends, and a tilt
 * of the body against the feet, applied to both foot poses about the centre
 * of mass when the key frame begins.
 */
class GoalieKeyFrame
{
public:
  GoalieKeyFrame(const Pose3D& leftFoot, const Pose3D& rightFoot, int durationMs, bool leftKneeHard,
                 bool rightKneeHard, double bodyRoll = 0.0, double bodyPitch = 0.0)
    : leftFoot(leftFoot), rightFoot(rightFoot), bodyRoll(bodyRoll), bodyPitch(bodyPitch), durationMs(durationMs),
      leftKneeHard(leftKneeHard), rightKneeHard(rightKneeHard)
  {
  }

  Pose3D leftFoot;
  Pose3D rightFoot;
  double bodyRoll;     // rad, about the forward axis
  double bodyPitch;    // rad, about the left axis
  int durationMs;      // time to move from the previous pose to this one
  bool leftKneeHard;   // left knee (joint 13) stiff (1) or limp (0) during this key frame
  bool rightKneeHard;  // right knee (joint 19)
};
