#pragma once

#include <vector>

#include "framework/Representation.h"
#include "math/Pose2D.h"
#include "math/Pose3D.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "modules/modeling/representations/OtherRobotsData.h"

using GroundtruthRobots = std::vector<OtherRobotsData::Robot>;

// The simulator's true state, when it sends it (Parser key "parseGroundtruth").
// Own pose and ball are in the team frame (own goal at negative x); the robot
// lists and torsoPose in the server's field frame, which equals the team frame
// on the left side and is turned by pi on the right. m, rad.
REPRESENTATION(Groundtruth,
  (Pose2D, myself),            // torso position and heading; team frame
  (double, height, 0.),        // torso above the ground
  (Vector3<>, uprightVec),     // torso up vector in the robot's heading frame
  (Vector3<>, forwardVec),     // torso forward vector in the robot's heading frame
  (Vector2<>, ball),           // team frame
  (Vector3<>, ball3D),         // team frame
  (GroundtruthRobots, teammates), // server frame; relativePose relative to this robot
  (GroundtruthRobots, opponents),
  (bool, valid, false),        // the last message carried ground truth
  (Pose3D, torsoPose),         // (x, y, height) with heading, pitch and roll; server frame
  (Pose3D, torsoOverGround))   // pitch and roll only, over the ground point below the torso
  // Drawings have no effect in this program.
  void draw() override {}
END_REPRESENTATION
