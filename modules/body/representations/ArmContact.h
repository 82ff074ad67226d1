#pragma once

#include "framework/Representation.h"

// Arms pushed against something, from the shoulder pitch: 0 no contact, 1 the
// requested angle lies above the measured one (the arm is held down), 2 below
// it (the arm is pushed up).
REPRESENTATION(ArmContact,
  (int, directionRight, 0),
  (int, directionLeft, 0))
END_REPRESENTATION
