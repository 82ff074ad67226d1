#pragma once

#include "framework/Representation.h"

// The value ExampleModule1 counts up, to show a provided representation.
REPRESENTATION(ExampleRep,
  (double, x, 0.0))
END_REPRESENTATION
