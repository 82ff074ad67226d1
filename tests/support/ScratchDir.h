#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport
{
/** Creates a fresh folder under the temporary directory whose name starts with
 *  `prefix`; throws when it cannot. */
inline std::string makeTemporaryDirectory(const char* prefix)
{
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if(!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary directory from " + pattern);
  return pattern;
}

/** A fresh folder of its own under the temporary directory, removed with
 *  everything in it. Tests that write files use one so that nothing stays
 *  behind and runs side by side never share a name. */
class ScratchDir
{
public:
  // No fallback to a shared folder when none can be made: the destructor removes what it names.
  ScratchDir() : dir(makeTemporaryDirectory("veltrunes-scratch-")) {}
  ~ScratchDir()
  {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path(const std::string& name) const { return dir + "/" + name; }
  const std::string& root() const { return dir; }

private:
  std::string dir;
};
} // namespace testsupport
