#pragma once

#include <cstdint>

#include "framework/Representation.h"
#include "modules/teamcom/representations/StandardMessage.h"

// The last standard message of each teammate. Slot i (1..11) holds the
// messages of the player whose jersey is PlayerInfo unumMapping[i]; its
// playerNum is overwritten with i, so readers see this program's numbering.
// Slot 0 collects senders that match no jersey.
struct ReceivedSPLMessagesData
{
  static constexpr int numOfSlots = 12;

  std::int32_t receiveTimes[numOfSlots] = {}; // FrameInfo time (ms) of the cycle the slot was filled in
  StandardMessage messages[numOfSlots];
};

// Transferred as the raw image of the times and the records.
REPRESENTATION_OF(ReceivedSPLMessages, ReceivedSPLMessagesData)
END_REPRESENTATION
