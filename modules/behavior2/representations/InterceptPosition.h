#pragma once

#include <array>

#include "framework/Representation.h"
#include "math/Vector2.h"

// Index 0: this robot; index 1 + n: the teammate with player number n.
using InterceptPoints = std::array<Vector2<>, 13>;

// Where each player of the own team can cut the line along which the opponent
// at the ball is expected to kick it. Field coordinates, m.
REPRESENTATION(InterceptPosition,
  (InterceptPoints, points))
END_REPRESENTATION
