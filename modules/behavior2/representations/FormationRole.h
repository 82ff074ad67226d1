#pragma once

#include "framework/Representation.h"
#include "math/Pose2D.h"

// The formation position this player takes, chosen by the formation role
// learner from the positions of FormationOutput.
REPRESENTATION(FormationRole,
  (int, role, 0),              // position id 0..15, see FormationPosition below
  (Pose2D, pose),              // m, rad, field coordinates, own goal at negative x: target of `role`
  (bool, closestToBall, false)) // player 1 only: no teammate reaches the ball sooner

  // Position ids; the names are the two-to-four letter texts printed and drawn.
  enum FormationPosition : int
  {
    OO = 0,
    GKSK = 1, // goalkeeper that goes for the ball
    GK = 2,
    SK = 3,   // striker
    FL = 4,
    FR = 5,
    ST = 6,
    WL = 7,
    WM = 8,
    WR = 9,
    BL = 10,
    BM = 11,
    BR = 12,
    EX1L = 13,
    EX1R = 14,
    EX1M = 15,
    numOfPositions = 16
  };

  /** The name of a position id; "ERROR" outside 0..15. */
  static const char* getPositionName(int position)
  {
    static const char* const names[numOfPositions] = {"OO", "GKSK", "GK", "SK", "FL", "FR", "ST", "WL",
                                                      "WM", "WR", "BL", "BM", "BR", "EX1L", "EX1R", "EX1M"};
    return position >= 0 && position < numOfPositions ? names[position] : "ERROR";
  }
END_REPRESENTATION
