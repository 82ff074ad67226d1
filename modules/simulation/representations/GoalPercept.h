#pragma once

#include <map>
#include <vector>

#include "framework/Representation.h"
#include "math/Vector2.h"
#include "modules/simulation/representations/PolarObservation.h"

// A goal post found in a camera image.
STREAMABLE(GoalPerceptGoalPost,
  (double, x, 0.0),
  (double, y, 0.0),
  (double, z, 0.0),
  (int, lateralityInt, 0),
  (Vector2<>, footPointInImage),
  (int, imageIndex, 0))
END_STREAMABLE

// The goal posts seen in the current message, by id relative to the own side
// (as for flags: own side left G1R 0, G2R 1, G1L 2, G2L 3; right side mirrored).
// Only `pos` is serialised.
REPRESENTATION(GoalPercept,
  (std::vector<GoalPerceptGoalPost>, pos)) // posts found in camera images; the parser never fills it

  using GoalPost = GoalPerceptGoalPost;
  std::map<int, PolarObservation> polarPosts;

  // Drawings of representations have no effect in this program.
  void draw() override {}
END_REPRESENTATION
