#pragma once

#include "framework/Representation.h"
#include "modules/walk/representations/WalkRecords.h"

/** The walk state the state simulation expects for the next cycle. */
REPRESENTATION_WITH_BASE(PredictedWalkState, WalkStateRep,
  (bool, waiting, false))  // set for 1000 ms after every reset of the simulation
END_REPRESENTATION
