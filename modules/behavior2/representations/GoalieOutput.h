#pragma once

#include "framework/Representation.h"
#include "modules/behavior2/representations/BehaviorOutput.h"

// The goalie's behaviour output, with the decision it took this cycle
// (0 none, 1 positioning, 3 clearing the ball; the game log reads it).
REPRESENTATION_WITH_BASE(GoalieOutput, BehaviorOutput,
  (int, decision, 0))
END_REPRESENTATION
