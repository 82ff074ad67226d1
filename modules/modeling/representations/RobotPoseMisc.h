#pragma once

#include <cstdint>
#include <vector>

#include "framework/Representation.h"
#include "math/Pose2D.h"

// What the field-feature self-localiser shows a developer: every particle,
// the estimate and the player number.
REPRESENTATION(RobotPoseMisc,
  (std::vector<Pose2D>, samples), // field coordinates
  (Pose2D, pose),                 // the current estimate
  (int, unum, 0))

  // Colours of the drawing (RGB); drawings have no effect in this program.
  static constexpr std::uint8_t colors[7][3] = {{255, 255, 255}, {255, 51, 153}, {153, 51, 255}, {255, 153, 51},
                                                {51, 255, 255},  {153, 255, 51}, {255, 204, 204}};
  void draw() override {}
END_REPRESENTATION
