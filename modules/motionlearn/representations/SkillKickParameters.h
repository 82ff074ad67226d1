#pragma once

#include <map>
#include <string>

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

  // Writes the eleven value keys of every entry (never "kick<n>_enabled") with
  // the typed set operations, then saves the file.
  void save(Config& config) const;

  // One kick's parameters on one line of standard output, after a label:
  // foot.x, foot.y, angle, approachSpeed, footDistMax, dist, distAngleStart,
  // distAngleFactor, distMax, waitBeforeKick (kickWithLeft is not printed).
  static void printParameterLine(const char* label, const KickParameters& kick);

  // The file name of a robot type: "SkillKickParameters.<type>", or
  // "SkillKickParameters" when no robot type is known (type below 0).
  static std::string configName(int robotType);

  // valid, then the map as an element count and per entry the kick number and
  // its parameters.
  void serialize(InStream* in, OutStream* out) override;
};
