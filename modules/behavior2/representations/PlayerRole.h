#pragma once

#include "framework/Representation.h"
#include "math/Pose2D.h"

// The role this player takes in the team.
REPRESENTATION(PlayerRole,
  (int, roleInt, 0),          // Role: 0 goalie, 1 striker, 2 supporter
  (Pose2D, pose),             // m, rad, field: a supporter's target; kept while in another role
  (bool, closestToBall, false))

  enum Role : int
  {
    goalie = 0,
    striker = 1,
    supporter = 2
  };

  // Player number of the own goalie; team communication files that player's
  // ball reports as the goalie's. Not serialised.
  int goalieNumber = 0;
END_REPRESENTATION
