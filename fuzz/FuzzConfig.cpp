// Any bytes as a configuration file, read with the key types modules bind.
#include "framework/Config.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// A working directory of its own with config/, as the agent has.
bool enterDirectory()
{
  char pattern[] = "/tmp/veltrunes-fuzz-config-XXXXXX";
  if(!mkdtemp(pattern) || chdir(pattern) != 0)
    return false;
  return std::system("mkdir -p config") == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool entered = enterDirectory();
  static FILE* silenced = std::freopen("/dev/null", "w", stdout); // complaints about bad values are printed
  (void)silenced;
  if(!entered)
    return 0;
  {
    std::ofstream file("config/Fuzz.cfg", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Config config("Fuzz");
  config.getInt("number", 1);
  config.getBool("flag", false);
  config.getDouble("value", 0.5);
  config.getString("text", "x");
  return 0;
}
