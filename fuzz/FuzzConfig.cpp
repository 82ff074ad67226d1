// Any bytes as a configuration file, read with the key types modules bind.
// The file is "config/Fuzz.cfg" below the directory the target is started in
// (the configuration reader knows no other place); the corpus folders given on
// the command line stay valid, since the working directory never changes.
#include "framework/Config.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool writeFile(const char* path, const std::uint8_t* data, std::size_t size)
{
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if(fd < 0)
    return false;
  bool ok = true;
  while(ok && size > 0)
  {
    const ssize_t written = ::write(fd, data, size);
    ok = written > 0;
    if(ok)
    {
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  return ::close(fd) == 0 && ok;
}

bool isTeamName(const std::string& text) { return !text.empty() && text.size() <= 16; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool ready = ::mkdir("config", 0755) == 0 || errno == EEXIST;
  static FILE* silenced = std::freopen("/dev/null", "w", stdout); // complaints about bad values are printed
  (void)silenced;
  if(!ready || !writeFile("config/Fuzz.cfg", data, size))
    return 0;
  Config config("Fuzz");
  config.getInt("number", 1);
  config.getBool("flag", false);
  config.getDouble("value", 0.5);
  config.getFloat("ratio", 0.25f);
  config.getString("text", "x");
  config.bindInt("port", 3100, ConfigIntRange{1, 65535});
  config.bindString("teamName", "Veltrunes", ConfigTextCheck{isTeamName, "a name"});
  // The second get of a key goes through the bound value.
  config.getInt("number", 2);
  config.getString("text", "y");
  return 0;
}
