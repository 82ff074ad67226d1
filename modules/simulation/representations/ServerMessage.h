#pragma once

#include <string>

#include "framework/Representation.h"

// The last accepted server message and what the init message announced.
REPRESENTATION(ServerMessage,
  (std::string, message, ""),  // text without the length prefix
  (std::string, teamname, ""), // team name sent in the init message
  (int, unum, 0))              // player number sent in the init message
END_REPRESENTATION
