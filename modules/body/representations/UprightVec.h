#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"

// The torso's z axis expressed in the level frame below the torso (same
// heading, no roll or pitch). A unit vector from the torso angle estimator.
REPRESENTATION(UprightVec,
  (Vector3<>, vec, Vector3<>()))
END_REPRESENTATION
