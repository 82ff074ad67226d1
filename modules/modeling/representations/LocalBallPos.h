#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/BallPosData.h"

// The ball as this robot alone sees it.
REPRESENTATION_OF(LocalBallPos, BallPosData)
END_REPRESENTATION
