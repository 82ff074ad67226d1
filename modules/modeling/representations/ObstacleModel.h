#pragma once

#include <vector>

#include "framework/Representation.h"
#include "math/Pose2D.h"

// Virtual obstacles near the robot, heard by its sonars: robot frame (m, x
// forward, y left), rotation the bearing at which the obstacle was first heard.
REPRESENTATION(ObstacleModel,
  (bool, updated, false),
  (std::vector<int>, predictedEvents),
  (std::vector<double>, predictionAverages),
  (std::vector<Pose2D>, values), // entries 0 .. nbActive - 1 are valid
  (int, nbActive, 0))

  void draw() override {}
END_REPRESENTATION
