// Every representation a module declares in its MODULE block is one it reads:
// a declaration nobody reads still orders the module after the provider and
// makes the execution-order report claim a dependency that is not there.
//
// The check reads the source tree: a declaration of R by module M counts as
// read when some module source that names M calls getR(). A run cannot tell
// "never read" from "not read in this run" (many reads wait for a play mode or
// a ball), the source can. Declarations not read today are listed in
// tests/data/unread-requirements.txt; a new one fails the test, and so does a
// listed one that has become read (the list only shrinks).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace
{
namespace fs = std::filesystem;

std::string readText(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/** Every .h and .cpp below the module folders, by path relative to the source tree. */
std::map<std::string, std::string> moduleSources()
{
  std::map<std::string, std::string> sources;
  const fs::path root = testsupport::sourceDir();
  for(const char* folder : {"modules", "framework/modules"})
    for(const auto& entry : fs::recursive_directory_iterator(root / folder))
    {
      const std::string extension = entry.path().extension().string();
      if(entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
        sources[fs::relative(entry.path(), root).string()] = readText(entry.path());
    }
  return sources;
}

/** "<header>: <module> REQUIRES(<R>)" for every declaration no source of the module reads. */
std::set<std::string> unreadDeclarations()
{
  const std::map<std::string, std::string> sources = moduleSources();
  const std::regex moduleBlock(R"(MODULE\((\w+)\)([\s\S]*?)END_MODULE)");
  const std::regex declaration(R"(\b(REQUIRES|REQUIRES_IF_PROVIDED|USES)\((\w+)\))");
  std::set<std::string> unread;
  for(const auto& [header, text] : sources)
  {
    if(header.size() < 2 || header.compare(header.size() - 2, 2, ".h") != 0)
      continue;
    for(std::sregex_iterator block(text.begin(), text.end(), moduleBlock), end; block != end; ++block)
    {
      const std::string module = (*block)[1];
      const std::string body = (*block)[2];
      const std::regex namesModule("\\b" + module + "\\b");
      std::vector<const std::string*> ownSources;
      for(const auto& [file, source] : sources)
        if(std::regex_search(source, namesModule))
          ownSources.push_back(&source);
      for(std::sregex_iterator d(body.begin(), body.end(), declaration); d != end; ++d)
      {
        const std::regex read("\\bget" + (*d)[2].str() + "\\s*\\(");
        if(std::none_of(ownSources.begin(), ownSources.end(),
                        [&](const std::string* source) { return std::regex_search(*source, read); }))
          unread.insert(header + ": " + module + " " + (*d)[1].str() + "(" + (*d)[2].str() + ")");
      }
    }
  }
  return unread;
}

std::set<std::string> listedDeclarations()
{
  std::ifstream in(std::string(testsupport::sourceDir()) + "/tests/data/unread-requirements.txt");
  std::set<std::string> listed;
  for(std::string line; std::getline(in, line);)
    if(!line.empty() && line[0] != '#')
      listed.insert(line);
  return listed;
}
} // namespace

TEST(UnreadRequirements, NoModuleDeclaresARepresentationItNeverReadsBeyondTheKnownList)
{
  const std::set<std::string> unread = unreadDeclarations();
  const std::set<std::string> listed = listedDeclarations();
  ASSERT_FALSE(listed.empty()) << "tests/data/unread-requirements.txt not found";
  for(const std::string& found : unread)
    EXPECT_TRUE(listed.count(found)) << "declared but never read: " << found;
  for(const std::string& known : listed)
    EXPECT_TRUE(unread.count(known)) << "read now or gone, take it off tests/data/unread-requirements.txt: "
                                     << known;
}
