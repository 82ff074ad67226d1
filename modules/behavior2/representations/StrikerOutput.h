#pragma once

#include "framework/Representation.h"
#include "modules/behavior2/representations/BehaviorOutput.h"

// The striker role's behaviour output, with the decision it took this cycle
// (0 none, 1 strong kick, 2 kick, 3 panic kick, 4 block, 5 dribble; the
// game log reads it).
REPRESENTATION_WITH_BASE(StrikerOutput, BehaviorOutput,
  (int, decision, 0))
END_REPRESENTATION
