#pragma once

#include <vector>

#include "framework/Representation.h"
#include "modules/simulation/representations/PolarObservation.h"

// One seen field-line segment: its two end points in message order.
struct SimSparkLinePerceptLine
{
  PolarObservation start;
  PolarObservation end;
};

// The field lines seen in the current message, in message order.
REPRESENTATION(SimSparkLinePercept,
  (std::vector<SimSparkLinePerceptLine>, lines))

  using Line = SimSparkLinePerceptLine;
END_REPRESENTATION
