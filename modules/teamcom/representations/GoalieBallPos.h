#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/BallPosData.h"

// The last ball the own goalie reported, whatever its confidence.
REPRESENTATION_WITH_BASE(GoalieBallPos, BallPosData,
  (int, timeReceived, 0)) // FrameInfo time of the report, ms
END_REPRESENTATION
