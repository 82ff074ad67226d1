// Fixed trace file names (the walk's, the test behaviours'): truncated or appended, never written
// through a symbolic link someone else placed at the name.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tools/files/TraceFile.h"

namespace
{
std::string contentOf(const std::string& path)
{
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The return type has to be void because ASSERT_NE leaves the function with a plain return. On a
// null handle only this helper ends and the calling test goes on.
void writeWith(const std::string& path, bool append, const char* text)
{
  std::FILE* file = openTraceFile(path.c_str(), append);
  ASSERT_NE(file, nullptr) << path;
  std::fputs(text, file);
  std::fclose(file);
}
} // namespace

TEST(TraceFileTest, TruncatesOrAppendsAndNeverFollowsALink)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "walktrace";
  // What an earlier run left would break the test: the first append would add to old text, and
  // create_symlink throws when the name exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string trace = (dir / "trace.txt").string();
  // The first append meets no file, so append mode also has to create one.
  writeWith(trace, true, "a\n");
  writeWith(trace, true, "b\n");
  EXPECT_EQ(contentOf(trace), "a\nb\n");
  writeWith(trace, false, "c\n");
  EXPECT_EQ(contentOf(trace), "c\n");

  const std::string precious = (dir / "precious.txt").string();
  std::ofstream(precious) << "keep\n";
  const std::string link = (dir / "link.txt").string();
  std::filesystem::create_symlink(precious, link);
  // Both modes must refuse the link, since truncating through it would empty the target and
  // appending would lengthen it.
  for(const bool append : {false, true})
    EXPECT_EQ(openTraceFile(link.c_str(), append), nullptr) << append;
  EXPECT_EQ(contentOf(precious), "keep\n");
  std::filesystem::remove_all(dir);
}
