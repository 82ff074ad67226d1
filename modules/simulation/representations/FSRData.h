#pragma once

#include "framework/Representation.h"

// Eight virtual pressure sensors at the corners of the foot soles, in
// kilogram-force (N / 9.81). Names: foot (L/R), front or back (F/B), left or
// right edge (L/R). Corners in the foot plane: front (0.08, +-0.04) m,
// back (-0.08, +-0.04) m. The four values of a foot add up to its load.
REPRESENTATION(FSRData,
  (float, LFL, 0.f),
  (float, LFR, 0.f),
  (float, LBL, 0.f),
  (float, LBR, 0.f),
  (float, RFL, 0.f),
  (float, RFR, 0.f),
  (float, RBL, 0.f),
  (float, RBR, 0.f))
END_REPRESENTATION
