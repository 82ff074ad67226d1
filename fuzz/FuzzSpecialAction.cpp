// Any bytes as a special-action (keyframe motion) file, read and played out.
#include "modules/motion/SpecialAction.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  // The process id keeps fuzzers running side by side from sharing a file.
  static const std::string path = "/tmp/veltrunes-fuzz-action-" + std::to_string(getpid()) + ".mot";
  static FILE* silenced = std::freopen("/dev/null", "w", stdout); // syntax errors are printed
  (void)silenced;
  // Registered after path is constructed, so at exit it runs before path is destroyed.
  static const int removedAtExit = std::atexit([] { std::remove(path.c_str()); });
  (void)removedAtExit;
  {
    // Closed at the end of this block, which flushes the bytes before SpecialAction gets the path.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  SpecialAction action(path);
  // Capped at 64 steps, since an action may not finish.
  for(int step = 0; step < 64 && !action.isFinished(); ++step)
    action.getNextState();
  return 0;
}
