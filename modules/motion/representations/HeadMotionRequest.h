#pragma once

#include "framework/Representation.h"

/** Where the head should look (rad); 1000 on an axis means that axis is not requested. */
REPRESENTATION(HeadMotionRequest,
  (double, pan, 0.0),
  (double, tilt, 0.0))

  static constexpr double notRequested = 1000.0;
END_REPRESENTATION
