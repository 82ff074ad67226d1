#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/BallPosData.h"

// The ball fused on the field from the teammates' reports: absPos and velocity
// in field coordinates; relativePos and position stay zero.
REPRESENTATION_OF(WorldBallPos, BallPosData)
END_REPRESENTATION
