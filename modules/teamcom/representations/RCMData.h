#pragma once

#include <cstdint>

#include "framework/Representation.h"

// The 20-byte robot status record, as it goes on the wire (the int32 in host
// byte order, little-endian on the robot):
//    0  int32  1
//    4  uint8  player number          5  uint8  side (0 left, 1 right, 2 unknown)
//    6  uint8  team number            7  uint8  play mode
//    8  uint8  penalized              9  uint8  role (0 goalie, 1 striker, 2 supporter)
//   10  uint8  game controller runs  11  uint8  a teammate was heard in the last 4 s
//   12  uint8  0                     13  int8   battery: % charge, negative charging, 127 on external power
//   14  uint8  joint index           15  int8   that joint's value, truncated
//   16  uint8  jersey                17..19     0
struct RCMRecord
{
  static constexpr int size = 20;
  std::uint8_t bytes[size] = {};
};

REPRESENTATION_OF(RCMData, RCMRecord)
END_REPRESENTATION
