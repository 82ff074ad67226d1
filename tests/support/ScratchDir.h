#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport
{
/** A fresh folder of its own under the temporary directory, removed with
 *  everything in it. Tests that write files use one so that nothing stays
 *  behind and runs side by side never share a name. */
class ScratchDir
{
public:
  ScratchDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrunes-scratch-XXXXXX").string();
    // No fallback to a shared folder: the destructor removes what it names.
    if(!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot create a temporary directory from " + pattern);
    dir = pattern;
  }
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
