#pragma once

// Texts of the simulation server's protocol as the end-to-end tests write
// and read them: perceptions the fake server sends, effector commands the
// agent answers with.

#include <map>
#include <string>

#include "math/Pose2D.h"

namespace testsupport
{
/** The hinge-joint perceptor names by JointId ("hj1", "hj2", "laj1", ... "rlj6"). */
extern const char* const jointPerceptorNames[22];

/** The value with this many decimals ("%.*f"), as the server writes its numbers. */
std::string fixed(double value, int decimals);

/**
 * A perception of player `unum` of the left team in play-on at `time` (s):
 * upright (gravity on the accelerometer, no rotation), every joint at the
 * angle given by its perceptor name (deg), 0 for the others.
 */
std::string jointPerception(double time, int unum, const std::map<std::string, double>& angles = {});

/**
 * What the server reports of a point (x, y) on the ground seen from a robot at
 * `pose` (field coordinates, m, rad) with the head turned by `headYaw` (rad):
 * "(pol distance horizontal vertical)", the camera `height` m above the point,
 * angles in degrees.
 */
std::string polar(const Pose2D& pose, double x, double y, double headYaw = 0.0, double height = 0.47);

/** The four corner flags and four goal posts as the left team sees them, " (F1R (pol ...)) ...". */
std::string landmarks(const Pose2D& pose, double headYaw = 0.0);

/** The effector values of an answer by effector name ("he1", "lae1", ...), as sent. */
std::map<std::string, std::string> effectorTexts(const std::string& frame);
/** The effector values of an answer by effector name, as numbers (deg/s). */
std::map<std::string, double> effectorValues(const std::string& frame);
} // namespace testsupport
