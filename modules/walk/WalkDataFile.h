#pragma once

#include <cstddef>
#include <vector>

#include "modules/walk/representations/WalkRecords.h"

// Reading the stored forms of the walk records (host byte order, as the
// records were laid out in memory by the program that wrote them). Every
// number is taken from its offset; the words that held object headers are
// skipped, never interpreted.
namespace walkdata
{
constexpr std::size_t walkStateSize = 368;
constexpr std::size_t walkActionSize = 104;
constexpr std::size_t recordSize = 1376;   // one record of walkdata.txt
constexpr std::size_t recordActionOffset = 736;

WalkState decodeWalkState(const unsigned char* bytes);
WalkAction decodeWalkAction(const unsigned char* bytes);

/** One sample of walkdata.txt: the state and the action that ran from it. */
struct Sample
{
  WalkState state;
  WalkAction action;
};

/** Whole records of a walkdata file in file order; a trailing partial record is ignored. Empty when missing. */
std::vector<Sample> readWalkDataFile(const char* path);
}
