#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Helpers of the Tavrel tests: a scratch folder and raw file access.

namespace rltest
{
/** A fresh folder that is removed with everything in it. */
class ScratchDir
{
public:
  ScratchDir()
  {
    char pattern[] = "/tmp/tavrel-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir = made ? made : "/tmp";
  }
  ~ScratchDir()
  {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }

private:
  std::string dir;
};

inline std::string readBytes(const std::string& file)
{
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& file, const std::string& bytes)
{
  std::ofstream(file, std::ios::binary) << bytes;
}

/** Library checks report on standard output; death tests match standard error. */
inline void stdoutToStderr()
{
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}
} // namespace rltest
