#pragma once

#include "framework/Representation.h"
#include "modules/modeling/representations/OtherRobotsData.h"

// Teammates and opponents as teammates reported them; the lists travel as a
// count and nested robots, like the robot's own lists.
REPRESENTATION_OF(TeamOtherRobots, OtherRobotsData)
END_REPRESENTATION
