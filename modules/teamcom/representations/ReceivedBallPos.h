#pragma once

#include <array>

#include "framework/Representation.h"
#include "modules/modeling/representations/BallPosData.h"

namespace receivedballpos
{
constexpr int numOfPlayers = 12; // indexed by player number; entry 0 stays unused
using Times = std::array<int, numOfPlayers>;
using Balls = std::array<BallPosData, numOfPlayers>;

inline Times neverReceived()
{
  Times times;
  times.fill(-1);
  return times;
}
} // namespace receivedballpos

// The last ball report of every player. In binary form the twelve times come
// first, then the twelve records of nine doubles each, with no names or counts:
// 912 bytes in host order, the layout a raw copy of the data would have.
REPRESENTATION(ReceivedBallPos,
  (receivedballpos::Times, timeReceived, receivedballpos::neverReceived()), // ms, -1 = never
  (receivedballpos::Balls, ball))
  static constexpr int numOfPlayers = receivedballpos::numOfPlayers;
END_REPRESENTATION
