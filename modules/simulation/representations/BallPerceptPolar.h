#pragma once

#include "framework/Representation.h"

// The ball as the vision perceptor last reported it (relative to the head).
REPRESENTATION(BallPerceptPolar,
  (bool, seen, false),           // the current message reported the ball
  (float, distance, 0.f),        // m, last reported
  (float, horizontalAngle, 0.f), // degrees, last reported
  (float, verticalAngle, 0.f))   // degrees, last reported
END_REPRESENTATION
