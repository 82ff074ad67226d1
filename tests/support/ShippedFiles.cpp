/*
 * Gives tests access to files of the source tree: reading one whole, copying it into a working
 * directory, or splitting a recording into messages. All paths are resolved against sourceDir(),
 * so the current directory does not matter for the source side. Failures are reported differently:
 * the readers return something empty, copyShipped returns false, and layOutPlayerDirectory throws.
 */
#include "support/ShippedFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <zlib.h>

#include "support/TestPaths.h"

namespace testsupport
{
namespace fs = std::filesystem;

std::string shippedFile(const std::string& relativePath)
{
  std::ifstream file(fs::path(sourceDir()) / relativePath, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool copyShipped(const std::string& relativePath, const std::string& directory)
{
  const fs::path source = fs::path(sourceDir()) / relativePath;
  const fs::path target = fs::path(directory) / relativePath;
  std::error_code error;
  if(!fs::exists(source, error))
    return false;
  fs::create_directories(target.parent_path(), error);
  // Overwrites the error of the step before, which loses nothing: without the parent folder this
  // copy fails as well.
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  return !error;
}

void layOutPlayerDirectory(const std::string& directory)
{
  namespace fs = std::filesystem;
  const fs::path source(sourceDir());
  // config is a real copy, so a test may edit it; the folders linked below lead back into the
  // source tree, and writing through them changes the shipped files.
  fs::copy(source / "config", fs::path(directory) / "config", fs::copy_options::recursive);
  for(const char* folder : {"actions", "Kicks", "motions", "misc", "formation", "kinect"})
    if(fs::is_directory(source / folder))
      fs::create_directory_symlink(source / folder, fs::path(directory) / folder);
}

std::vector<std::string> recordedPerceptions()
{
  std::ifstream file(fs::path(sourceDir()) / "tests/data/perceptions-one-agent.txt");
  std::vector<std::string> messages;
  for(std::string line; std::getline(file, line);)
    if(!line.empty())
      messages.push_back(line);
  return messages;
}

std::vector<std::string> recordedPerceptions(const std::string& relativePath)
{
  std::vector<std::string> messages;
  // gzread passes a file that is not compressed through unchanged.
  gzFile file = gzopen((fs::path(sourceDir()) / relativePath).c_str(), "rb");
  if(!file)
    return messages;
  // Lives outside the read loop because a message may straddle two 8192-byte chunks.
  std::string line;
  char buffer[8192];
  for(int n; (n = gzread(file, buffer, sizeof(buffer))) > 0;)
    for(int i = 0; i < n; ++i)
    {
      if(buffer[i] != '\n')
        line += buffer[i];
      else if(!line.empty())
      {
        messages.push_back(line);
        line.clear();
      }
    }
  // Keeps a last message that has no newline after it.
  if(!line.empty())
    messages.push_back(line);
  gzclose(file);
  return messages;
}
} // namespace testsupport
