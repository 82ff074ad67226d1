#pragma once

#include "framework/Representation.h"
#include "modules/skills/representations/SkillOutput.h"

// active: the skill is the one in charge this cycle. Members the skill does
// not write keep last cycle's values.
REPRESENTATION_WITH_BASE(SkillMoveToPosOutput, SkillOutput,
  (bool, active, false))
END_REPRESENTATION
