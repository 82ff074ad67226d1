#pragma once

#include "math/Pose3D.h"

/**
 * One keyframe of a keyframe kick: both foot poses (ankle with the foot's
 * orientation, relative to the centre of mass with the torso's axes, m) before
 * the lean, the lean of the whole body about the centre of mass and the time
 * to reach the keyframe from the one before.
 */
struct KickKeyFrame
{
  KickKeyFrame(const Pose3D& leftFoot, const Pose3D& rightFoot, int durationMs, double bodyRoll)
      : leftFoot(leftFoot), rightFoot(rightFoot), bodyRoll(bodyRoll), durationMs(durationMs) {}

  Pose3D leftFoot;
  Pose3D rightFoot;
  double bodyRoll;        // rad, about the centre of mass's x axis
  double bodyPitch = 0.;  // rad, about its y axis; no built-in kick leans forward
  int durationMs;
};
