#pragma once

#include "framework/Representation.h"
#include "math/Vector2.h"

// The foot that is to touch the ball and the point on it that is to meet the
// ball, in robot coordinates (m, x forward, y left).
REPRESENTATION(ActiveFoot,
  (bool, leftFoot, false), // false: the right foot, on the negative y side
  (Vector2<>, kickPoint))
END_REPRESENTATION
