#pragma once

#include "framework/Representation.h"
#include "math/Vector2.h"

// The spot from which this player blocks the opponent nearest the ball on its
// way to the opponent goal. Field coordinates, m.
REPRESENTATION(BlockPosition,
  (bool, active, false),   // a spot was found this cycle
  (Vector2<>, position),   // the spot; kept from the last cycle that found one
  (int, playersAhead, 0))  // own players more than 3 m ahead of the ball, 2..4 once updated
END_REPRESENTATION
