// Any bytes as one server message through the perception reader into the
// parser's working state, as the agent reads every message it receives.
#include "modules/simulation/ParserState.h"
#include "modules/simulation/PerceptionReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static PerceptionReader reader;
  static FILE* silenced = std::freopen("/dev/null", "w", stdout); // syntax errors are printed
  (void)silenced;
  ParserState state;
  reader.parseMessage(reinterpret_cast<const char*>(data), size, state);
  return 0;
}
