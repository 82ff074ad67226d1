#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "framework/JointValues.h"
#include "framework/Streamable.h"
#include "math/Vector3.h"

using JointValidity = std::array<bool, 22>; // JointId order

// One sample of a recorded motion. Joints in JointId order (rad); the torso
// axes in the robot's ground axes (x forward, y left, z up), zero when absent.
STREAMABLE(MotionFrame,
  (JointValidity, jointValid), // the joint takes part in imitation and evaluation
  (JointValues, joints),
  (bool, hasUpright, false),
  (Vector3<>, upright),
  (bool, hasForward, false),
  (Vector3<>, forward))
END_STREAMABLE

/**
 * Motion files: per frame (one line) the duration since the previous frame in
 * ms, the 22 joint angles in degrees ("?" for a missing one), an upright
 * vector (or "? ? ?") and optionally a forward vector; the file's vector
 * (a, b, c) is (-c, -a, b) in robot axes. Reading stops at the first line
 * that does not start with an integer.
 *
 * Reads `path`, resamples it every `timeStepMs` from the first frame up to the
 * total duration, and appends the frames to `frames`. False, with the list
 * unchanged, when the name is empty or the file cannot be opened.
 */
bool readMotionFile(const std::string& path, int timeStepMs, std::vector<MotionFrame>& frames);

// A + (B - A) t per joint angle and vector; a joint is valid when it is in both.
MotionFrame interpolateFrames(const MotionFrame& a, const MotionFrame& b, double t);

// The written form: per frame "%d   ", the 22 angles in degrees as "%f ", then "   ? ? ?".
bool writeMotionFile(const std::string& path, int timeStepMs, const std::vector<JointValues>& frames);
// The same from angles (rad) computed per frame and joint, in double precision.
bool writeMotionFile(const std::string& path, int timeStepMs, std::size_t frameCount,
                     const std::function<double(std::size_t frame, int joint)>& angle);

// "MMDD_hhmm" of the local time now: the stamp that tells the result files of runs apart.
std::string localRunStamp();
