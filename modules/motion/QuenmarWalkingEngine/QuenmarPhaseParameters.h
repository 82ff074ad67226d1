#pragma once

#include "framework/Streamable.h"

// A window within a step phase, both as fractions of the phase.
STREAMABLE(QuenmarPhaseParameters,
  (float, start, 0.f),
  (float, duration, 1.f))
  QuenmarPhaseParameters() = default;
  QuenmarPhaseParameters(float start, float duration) : start(start), duration(duration) {}
END_STREAMABLE
