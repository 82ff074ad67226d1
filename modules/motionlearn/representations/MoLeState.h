#pragma once

#include "framework/Representation.h"

// The imitation trial of this cycle. frame counts on past the last frame
// while the end is held (extraFrames of them), so readers clamp it.
REPRESENTATION(MoLeState,
  (bool, active, false),
  (bool, trialRunning, false),
  (int, frame, 0),
  (bool, newTrial, false),
  (bool, lastFrame, false),
  (int, extraFrames, 0))
END_REPRESENTATION
