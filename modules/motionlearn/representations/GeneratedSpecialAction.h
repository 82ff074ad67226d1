#pragma once

#include <vector>

#include "framework/Representation.h"

/**
 * A keyframe motion published at run time (by the special-action optimiser):
 * `values` holds groups of 21 floats, the 20 joint angles in degrees in the
 * order of the special-action files and the keyframe duration in whole ms.
 * A request for special action `kind` is answered with this motion; a newer
 * `timeStamp` (FrameInfo ms) makes the player rebuild it.
 */
REPRESENTATION(GeneratedSpecialAction,
  (int, timeStamp, 0),
  (std::vector<float>, values),
  (int, kind, 15))
END_REPRESENTATION
