#pragma once

#include "framework/Representation.h"
#include "math/Vector2.h"

// What the receiving transport accepted this cycle. sender, senderPosition
// and error keep their values until a later message replaces them.
REPRESENTATION(TeamComInfo,
  (bool, received, false),    // at least one team message was accepted this cycle
  (int, sender, 0),           // sender number of the last accepted message
  (Vector2<>, senderPosition), // m, field: position claimed by the last message whose header was accepted
  (double, error, 0.0))       // m: how far that claim lies off the heard direction; negative on the far side
END_REPRESENTATION
