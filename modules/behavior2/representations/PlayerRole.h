#pragma once

#include "framework/Representation.h"
#include "math/Pose2D.h"

// The role this player takes in the team.
REPRESENTATION(PlayerRole,
  (int, roleInt, 0),          // 0 goalie, 1 striker, 2 supporter
  (Pose2D, pose),             // m, rad, field: a supporter's target; kept while in another role
  (bool, closestToBall, false))

  // Player number of the own goalie; team communication files that player's
  // ball reports as the goalie's. Not serialised.
  int goalieNumber = 0;
END_REPRESENTATION
