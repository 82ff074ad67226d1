#pragma once

#include "framework/Streamable.h"

// One PID controller of the pendulum walking engine's balance control. The
// error and the output are in the unit of the corrected quantity (mm of the
// centre of mass, or mm of the body tilt lever); time in seconds.
class QuenmarPIDCorrector
{
public:
  STREAMABLE(Parameters,
    (float, p, 0.f),
    (float, i, 0.f),
    (float, d, 0.f),
    (float, max, 0.f)) // output limit, symmetric
    Parameters() = default;
    Parameters(float p, float i, float d, float max) : p(p), i(i), d(d), max(max) {}
  END_STREAMABLE

  float sum = 0.f;       // integral term
  float lastError = 0.f; // error of the previous call

  // The correction for this cycle's error, limited to [-max, max]. A time step
  // that is not positive adds nothing to the integral and has no derivative
  // term (dividing by it would poison the controller for good).
  float update(float error, float dt, const Parameters& parameters);
};
