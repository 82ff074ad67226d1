#pragma once

#include "framework/Representation.h"

// Dimensions of the field, the goals, the lines and the ball, in metres.
// CognitionConfigLoader fills them in the first cycle, before any reader runs;
// the halves and the lengths with border are derived in single precision.
REPRESENTATION(FieldDimensions,
  (bool, loaded, false),
  (float, fieldLength, 0.f),
  (float, halfFieldLength, 0.f),
  (float, fieldWidth, 0.f),
  (float, halfFieldWidth, 0.f),
  (float, borderStripWidth, 0.f),
  (float, fieldLengthWithBorder, 0.f),
  (float, halfFieldLengthWithBorder, 0.f),
  (float, fieldWidthWithBorder, 0.f),
  (float, halfFieldWidthWithBorder, 0.f),
  (float, goalWidth, 0.f),
  (float, halfGoalWidth, 0.f),
  (float, goalDepth, 0.f),
  (float, goalHeight, 0.f),
  (float, goalPostRadius, 0.f),
  (float, lineWidth, 0.f),
  (float, penaltyAreaWidth, 0.f),
  (float, halfPenaltyAreaWidth, 0.f),
  (float, penaltyAreaDepth, 0.f),
  (float, centerCircleRadius, 0.f),
  (float, ballRadius, 0.f),
  (float, penaltyMarkSize, 0.f),
  (float, penaltyMarkDistance, 0.f),
  (float, freeKickDistance, 0.f),   // simulator rules: opponents' distance at a free kick
  (float, freeKickMoveDist, 0.f),   // simulator rules: where offending players are moved to
  (float, goalKickDistance, 0.f))   // simulator rules: distance at a goal kick
END_REPRESENTATION
