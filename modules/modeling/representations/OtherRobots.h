#pragma once

#include <array>

#include "framework/Representation.h"
#include "modules/modeling/representations/OtherRobotsData.h"

// The other robots that behaviour and path planning use (may include team
// information).
REPRESENTATION_OF(OtherRobots, OtherRobotsData)
  // Only a drawing would read these; the drawing channel has no effect, so
  // they are not serialised.
  std::array<unsigned char, 3> drawColor = {{150, 150, 255}};
  std::array<int, 12> drawLabels = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
END_REPRESENTATION
