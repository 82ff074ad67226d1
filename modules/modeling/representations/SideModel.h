#pragma once

#include "framework/Representation.h"

// Which half of the field the robot has recently been in. Declared in the order
// it is serialised: knownLocation first.
REPRESENTATION(SideModel,
  (bool, knownLocation, true), // the location is known without votes (before kick-off, penalized)
  (int, sideInt, 0))           // 0 own half, 1 opponent half, 2 undecided
END_REPRESENTATION
