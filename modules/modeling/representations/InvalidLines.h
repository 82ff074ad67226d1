#pragma once

#include <vector>

#include "framework/Representation.h"
#include "modules/modeling/representations/LinePercept.h"

// Lines the camera side marks as invalid; received from another program and
// only required to be present. The list travels element by element, so that a
// received copy is always a well-formed list.
REPRESENTATION(InvalidLines,
  (std::vector<LinePerceptLine>, lines))
END_REPRESENTATION
