#pragma once

#include "framework/Representation.h"

#include <string>

/** The text to say this cycle over the simulator's say channel. */
REPRESENTATION(SayMessage,
  (bool, active, false),
  (std::string, message, ""))
END_REPRESENTATION
