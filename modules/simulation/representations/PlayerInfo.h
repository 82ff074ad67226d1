#pragma once

#include <array>
#include <string>

#include "framework/Representation.h"

REPRESENTATION_BASE(PlayerInfo)

// Who this robot is: player number, side and team.
class PlayerInfo : public PlayerInfoBase
{
public:
  static constexpr int numOfPlayerNumbers = 12;

  bool isValid = false;  // set from the parser's first update on
  int unum = 0;          // own player number
  int teamInt = 2;       // own side: 0 left, 1 right, 2 unknown
  std::string teamname;  // own team name
  int teamNumber = 0;    // for team communication; the parser never writes it
  std::array<int, numOfPlayerNumbers> unumMapping = identityMapping(); // player-number mapping for team communication
  bool penalized = false;

  // Member-wise, each mapping entry under its own label "unumMapping[i]";
  // teamNumber is not part of it.
  void serialize(InStream* in, OutStream* out) override;

  // Drawings of representations have no effect in this program.
  void draw() override {}

private:
  static std::array<int, numOfPlayerNumbers> identityMapping()
  {
    std::array<int, numOfPlayerNumbers> mapping{};
    for(int i = 0; i < numOfPlayerNumbers; ++i)
      mapping[static_cast<std::size_t>(i)] = i;
    return mapping;
  }
};
