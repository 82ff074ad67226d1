#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/BallPosData.h"

// The most confident ball any teammate reported (absolute position only; the
// relative and filter parts stay zero).
REPRESENTATION_OF(TeamBallPos, BallPosData)
END_REPRESENTATION
