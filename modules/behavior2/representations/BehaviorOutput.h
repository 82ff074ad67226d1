#pragma once

#include "framework/Streamable.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/skills/representations/SkillRequest.h"

// The decision of one behaviour for this cycle: whether it wants control and
// the skill and beam requests it would issue. Behaviours write `active` every
// cycle and the requests only when active; the combinator ignores the requests
// of an inactive output, however stale.
STREAMABLE_DATA(BehaviorOutput,
  (bool, active, false),
  (SkillRequest, skillRequest),
  (BeamRequest, beamRequest))
END_STREAMABLE_DATA
