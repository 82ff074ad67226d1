#pragma once

#include "framework/Representation.h"

// Simulation time of the current server message.
REPRESENTATION(FrameInfo,
  (double, time, -1.0),      // s; only grows, see Parser
  (int, timeMs, 0),          // time * 1000, truncated
  (int, frameNumber, 0),     // messages the parser has processed
  (double, cycleTime, 0.02)) // s per server message: the simulator steps 20 ms; the parser never writes it
END_REPRESENTATION
