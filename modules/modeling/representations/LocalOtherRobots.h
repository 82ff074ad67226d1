#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/OtherRobotsData.h"

// The other robots as this robot alone sees them.
REPRESENTATION_OF(LocalOtherRobots, OtherRobotsData)
END_REPRESENTATION
