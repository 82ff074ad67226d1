#pragma once

#include <string>
#include <vector>

#include "framework/Representation.h"

// One message heard from a player.
STREAMABLE(HearMessageEntry,
  (float, time, 0.f),      // s, the server's time stamp of the message
  (float, direction, 0.f), // rad, direction of the speaker; 0 for the robot's own message
  (std::string, text, ""),
  (bool, self, false))     // the robot's own message
END_STREAMABLE

// The messages heard in the current message, in message order.
REPRESENTATION(HearMessage,
  (std::vector<HearMessageEntry>, messages))

  using Message = HearMessageEntry;
END_REPRESENTATION
