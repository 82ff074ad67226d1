#pragma once

#include "framework/Representation.h"

// Play modes relative to the own side: a mode that names the own side has the
// odd number, the same mode naming the other side the following even one.
enum PlayMode : int
{
  beforeKickOff = 0,
  playOn = 1,
  gameOver = 2,
  ownKickOff = 3,
  oppKickOff = 4,
  ownKickIn = 5,
  oppKickIn = 6,
  ownScored = 7,
  oppScored = 8,
  ownGoalKick = 9,
  oppGoalKick = 10,
  ownCornerKick = 11,
  oppCornerKick = 12,
  ownOffside = 13,
  oppOffside = 14,
  ownFreeKick = 15,
  oppFreeKick = 16,
  noPlayMode = 17,     // before the parser's first update
  // States of the game controller of the real robots' league; only a Gamestate
  // received from another program carries them, the parser never does.
  gameControllerInitial = 18, // robots stand on the touch lines
  gameControllerReady = 19,
  unknownPlayMode = 20 // a play-mode text the table does not know, or none received yet
};

// State of the game as the server reports it. Only the first six fields are
// serialised.
REPRESENTATION(Gamestate,
  (int, playmodeInt, noPlayMode), // PlayMode
  (double, gametime, 0.0),        // s, as the server reports it
  (bool, gameControllerRunning, false),
  (bool, firstHalf, false),
  (int, scoreOwn, 0),
  (int, scoreOpp, 0))

  bool auxFlag = false;    // no provider of this program sets it
  int oppKickOffTime = 0;  // FrameInfo time (ms) of the latest update that saw oppKickOff
  int ownKickOffTime = 0;  // FrameInfo time (ms) of the latest update that saw ownKickOff
END_REPRESENTATION
