#pragma once

// Standard messages as a teammate (or anyone else on the network) would send
// them, built with the program's own frame writer.

#include <vector>

#include "math/Vector2.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/representations/StandardMessage.h"

/** A standard message from `playerNum` of `teamNum` whose frame names `sender` and carries `chunks`. */
StandardMessage splMessage(int playerNum, int teamNum, int sender, bool leftSide = true,
                           const Vector2<>& position = Vector2<>(), const std::vector<const BitField*>& chunks = {});

/** The bytes the record goes on the wire as: its first 72 + numOfDataBytes. */
std::vector<unsigned char> wireBytes(const StandardMessage& message);

/** The record image of a received datagram (missing bytes zero). */
StandardMessage fromWire(const std::vector<unsigned char>& datagram);

/** The int32 at the start of the data area. */
int frameBytes(const StandardMessage& message);

/** `count` bits of the data area from bit `from`, least significant first. */
unsigned dataBits(const StandardMessage& message, int from, int count);
