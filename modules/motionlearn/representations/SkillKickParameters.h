#pragma once

#include <map>

#include "framework/Representation.h"
#include "math/Vector2.h"

class Config;

// How the kick skill approaches the ball and triggers one kick. Robot
// coordinates: x forward, y to the left (m); angles in rad.
STREAMABLE(KickParameters,
  (bool, kickWithLeft, false),
  (double, angle, 0.),           // direction of the kicked ball relative to the robot's heading
  (Vector2<>, foot),             // where the ball must lie when the kick starts
  (double, footDistMax, 0.),     // largest distance of the ball from that point
  (double, approachSpeed, 0.),   // factor on the offset to the approach pose
  (double, dist, 0.),            // approach point behind the ball
  (double, distAngleStart, 0.),  // angle error up to which the approach distance does not grow
  (double, distAngleFactor, 0.), // growth of the approach distance per rad beyond that
  (double, distMax, 0.),         // largest growth
  (double, waitBeforeKick, 0.))  // s standing before the kick motion is requested
END_STREAMABLE

REPRESENTATION_BASE(SkillKickParameters)

// The parameters of every usable kick, by kick number (the MotionId of the
// kick motion, 2 to 13). A kick number without entry cannot be used.
class SkillKickParameters : public SkillKickParametersBase
{
public:
  static constexpr int firstKick = 2;
  static constexpr int lastKick = 13;

  bool valid = false;
  std::map<int, KickParameters> kicks;

  // Reads the kicks enabled in a configuration ("kick<n>_enabled" and the
  // value keys "kick<n>_..."); entries of kicks that are not enabled stay as
  // they are. Sets valid.
  void load(Config& config);

  // valid, then the map as an element count and per entry the kick number and
  // its parameters.
  void serialize(InStream* in, OutStream* out) override;
};
