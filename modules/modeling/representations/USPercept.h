#pragma once

#include "framework/Representation.h"

// One reading of the robot's two sonars, received from another program.
// Distances in m; only ll and rr are used here.
REPRESENTATION(USPercept,
  (bool, updated, false), // a new reading is in this instance
  (int, timestamp, 0),    // the sender's time of the reading
  (int, lastMode, 0),     // the sender's sonar mode
  (double, ll, 0.0),      // left transmitter, left receiver
  (double, lr, 0.0),      // cross readings
  (double, rl, 0.0),
  (double, rr, 0.0))      // right transmitter, right receiver

  void draw() override {}
END_REPRESENTATION
