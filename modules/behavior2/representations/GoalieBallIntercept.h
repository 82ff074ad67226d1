#pragma once

#include "framework/Representation.h"
#include "math/Vector2.h"

// Where and when a rolling ball crosses the line x = -15 m in front of the
// own goal, for the goalkeeper. Field coordinates, own goal at negative x.
REPRESENTATION(GoalieBallIntercept,
  (Vector2<>, interceptPoint),     // m: predicted crossing, averaged over recent predictions
  (double, timeToIntercept, 0.0),  // s: distance from the ball to interceptPoint over the ball speed; infinite while the ball does not arrive
  (double, ballConfidence, 0.0),   // mean confidence of the last 12 ball observations; 0 while fewer are stored
  (Vector2<>, velocity),           // m/s: (0, 0) while the ball counts as still
  (int, movingState, 0),           // debounced: 1 moving, 0 still
  (int, movingCounter, 0),         // cycles counted towards a switch of movingState
  (int, movingThreshold, 10))      // cycles needed to switch movingState
END_REPRESENTATION
