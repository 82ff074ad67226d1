#pragma once

#include <map>

#include "framework/Representation.h"
#include "modules/simulation/representations/PolarObservation.h"

// Flag ids relative to the own side: (own side left) F1R 0, F2R 1, F1L 2, F2L 3;
// on the right side F2L 0, F1L 1, F2R 2, F1R 3.
using PolarObservationsById = std::map<int, PolarObservation>;

// The corner flags seen in the current message, by id.
REPRESENTATION(FlagPercept,
  (PolarObservationsById, flags))
END_REPRESENTATION
