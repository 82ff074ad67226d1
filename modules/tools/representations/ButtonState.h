#pragma once

#include "framework/Representation.h"

// The touch buttons and sensors of the physical robot, true while pressed.
// Nothing in this program provides it: it arrives from the robot's own
// software through a "network" line, and stays all false without one.
REPRESENTATION(ButtonState,
  (bool, leftFootLeft, false),   // left foot, left bumper
  (bool, leftFootRight, false),  // left foot, right bumper
  (bool, rightFootLeft, false),  // right foot, left bumper
  (bool, rightFootRight, false), // right foot, right bumper
  (bool, chest, false),          // chest button
  (bool, headFront, false),      // head touch sensors, front to rear
  (bool, headMiddle, false),
  (bool, headRear, false))
END_REPRESENTATION
