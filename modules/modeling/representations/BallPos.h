#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/BallPosData.h"

// The ball that behaviour and skills use (may include team information).
REPRESENTATION_OF(BallPos, BallPosData)
END_REPRESENTATION
