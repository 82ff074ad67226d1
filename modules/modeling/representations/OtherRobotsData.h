#pragma once

#include <vector>

#include "framework/Streamable.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"

// Teammates and opponents, each list written as its element count and the
// robots as nested objects, so the lists survive watching and transfer.
struct OtherRobotsData
{
  STREAMABLE(Robot,
    (int, unum, 0),          // player number, 1..11 from the locators
    (Pose2D, pose),          // field coordinates; rotation 0 where the heading is unknown
    (Pose2D, reservedPose),  // left at zero by every provider
    (Vector3<>, upright),    // up direction: z clearly positive standing, small or negative lying
    (Pose2D, relativePose),  // relative to the observing robot's frame; zero where not filled
    (double, confidence, 0.0))
  END_STREAMABLE

  VT_DECLARE_FIELDS(
    (std::vector<Robot>, teammates),
    (std::vector<Robot>, opponents))

  void serializeMembers(InStream* in, OutStream* out)
  {
    VT_SERIALIZE_FIELDS(
      (std::vector<Robot>, teammates),
      (std::vector<Robot>, opponents))
  }
};
