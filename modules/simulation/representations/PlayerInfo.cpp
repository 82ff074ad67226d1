/*
 * Streams a PlayerInfo through one sequence of calls for both reading and writing, so the order of
 * the calls fixes the layout.
 */
#include "modules/simulation/representations/PlayerInfo.h"

void PlayerInfo::serialize(InStream* in, OutStream* out)
{
  streamMember(in, out, "isValid", isValid);
  streamMember(in, out, "unum", unum);
  streamMember(in, out, "teamInt", teamInt);
  streamMember(in, out, "teamname", teamname);
  // Needs one literal per player number: if numOfPlayerNumbers grows alone, the added entries are
  // null labels.
  static const char* const labels[numOfPlayerNumbers] = {
    "unumMapping[0]", "unumMapping[1]", "unumMapping[2]", "unumMapping[3]",  "unumMapping[4]",  "unumMapping[5]",
    "unumMapping[6]", "unumMapping[7]", "unumMapping[8]", "unumMapping[9]", "unumMapping[10]", "unumMapping[11]"};
  for(int i = 0; i < numOfPlayerNumbers; ++i)
    streamMember(in, out, labels[i], unumMapping[static_cast<std::size_t>(i)]);
  streamMember(in, out, "penalized", penalized);
}
