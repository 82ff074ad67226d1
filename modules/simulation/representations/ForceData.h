#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"

// The two foot force perceptors as the server gives them, in the server's
// foot frames.
REPRESENTATION(ForceData,
  (Vector3<>, contactLeft),   // m, contact point under the left foot
  (Vector3<>, vectorLeft),    // N, force on the left foot
  (bool, updatedLeft, false), // the current message carried the left perceptor
  (Vector3<>, contactRight),
  (Vector3<>, vectorRight),
  (bool, updatedRight, false))
END_REPRESENTATION
