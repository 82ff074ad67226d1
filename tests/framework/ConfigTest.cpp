/*
 * Exercises Config against real files: text goes into a scratch folder, a Config reads it, and the
 * checks look at both the values returned and the bytes left on disk. A Config reads its file
 * lazily and writes it back when it is destroyed, so many tests put it in an inner block and look
 * at the file only after that block ends. Command line overrides and debug entries live in
 * process-wide objects, which is why the fixture clears the former and the tests use a fresh
 * configuration name for the latter. The last test covers the string key by itself, without files.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/CStringKey.h"
#include "framework/Config.h"
#include "framework/DebugRegistry.h"

namespace
{
// Every test runs in a fresh working directory with an empty "config" folder,
// because configuration files are always "config/<name>.cfg" relative to it.
class ConfigTest : public ::testing::Test
{
protected:
  // The old directory is remembered before chdir, since TearDown has no other way back. A failing
  // ASSERT here ends the set-up, and gtest then skips the test body, so no test runs in the wrong
  // folder.
  void SetUp() override
  {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    previous = cwd;
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/configtest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    ASSERT_EQ(chdir(directory.c_str()), 0);
    ASSERT_EQ(mkdir("config", 0755), 0);
    // The overrides outlive a single test; without this, an option added elsewhere could change
    // the values read here.
    configOverrides.clear();
  }

  // The process leaves the scratch folder before deleting it, so that the next getcwd does not run
  // in a directory that is gone.
  void TearDown() override
  {
    configOverrides.clear();
    ASSERT_EQ(chdir(previous.c_str()), 0);
    std::system(("rm -rf '" + directory + "'").c_str());
  }

  // Binary mode keeps "\r\n" and a missing final line feed exactly as given. The stream is a
  // temporary, so it is flushed and closed by the end of the statement and a Config made next sees
  // the whole text.
  static void writeFile(const std::string& name, const std::string& content)
  {
    std::ofstream("config/" + name + ".cfg", std::ios::binary) << content;
  }

  // Returns the marker "<missing>" when the file cannot be opened, so that a file that was not
  // written is told apart from an empty one.
  static std::string readFile(const std::string& name)
  {
    std::ifstream file("config/" + name + ".cfg", std::ios::binary);
    if(!file)
      return "<missing>";
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  // Names starting with a dot are skipped, which drops "." and "..". readdir promises no order, so
  // callers compare just the count or a single name.
  static std::vector<std::string> configFolder()
  {
    std::vector<std::string> names;
    DIR* dir = opendir("config");
    while(dirent* entry = readdir(dir))
      if(entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    closedir(dir);
    return names;
  }

  // Absolute path of the directory the process was in before the test; TearDown returns to it.
  std::string previous;
  std::string directory;
};

// A unique configuration name per use, so that debug keys of different tests
// never meet in the process-wide registry.
std::string uniqueName(const char* base)
{
  // The counter is shared by all bases and not restarted, so "Lines" may give "Lines1" and a
  // following "Sorted" gives "Sorted2".
  static int counter = 0;
  return std::string(base) + std::to_string(++counter);
}
} // namespace

TEST_F(ConfigTest, ReadingLinesOfTheFile)
{
  struct Case
  {
    const char* what;
    std::string file;
    std::function<std::string(Config&)> get; // the value read, as text
    std::string value;
    std::string fileAfter; // "" = unchanged
  };
  // A line is split at its first "=" with nothing trimmed. "speed = 0.5" therefore has the key
  // "speed " and the value " 0.5"; asking for "speed" misses it, returns 1.0 and adds "speed=1".
  // In the last case 9998 characters of the line fit one piece: 2 for "k=" and 9996 of the value.
  // The remaining "xx" is a piece without "=" and is dropped.
  const std::vector<Case> cases = {
      {"blanks around = belong to key and value", "speed = 0.5\n",
       [](Config& c) { return std::to_string(c.getDouble("speed", 1.0)); }, "1.000000",
       "speed=1\nspeed = 0.5\n"},
      {"last line without line feed", "speed=0.5",
       [](Config& c) { return std::to_string(c.getDouble("speed", 1.0)); }, "0.500000", ""},
      {"further = belong to the value", "a=b=c\n", [](Config& c) { return c.getString("a", "x"); }, "b=c", ""},
      {"# at the start is a comment", "#a=1\n", [](Config& c) { return std::to_string(c.getInt("a", 7)); }, "7",
       "a=7\n"},
      {"# later is text", " #a=1\n", [](Config& c) { return std::to_string(c.getInt(" #a", 7)); }, "1", ""},
      {"lines without = are ignored", "just text\nn=2\n",
       [](Config& c) { return std::to_string(c.getInt("n", 0)); }, "2", ""},
      {"empty value counts as missing", "k=\n", [](Config& c) { return std::to_string(c.getInt("k", 5)); }, "5",
       "k=5\n"},
      {"first occurrence wins", "k=1\nk=2\n", [](Config& c) { return std::to_string(c.getInt("k", 0)); }, "1", ""},
      {"carriage return is kept in strings", "s=abc\r\n", [](Config& c) { return c.getString("s", ""); }, "abc\r",
       ""},
      {"and ignored by numbers", "n=4\r\n", [](Config& c) { return std::to_string(c.getInt("n", 0)); }, "4", ""},
      {"a longer line is read in pieces", "k=" + std::string(9998, 'x') + "\n",
       [](Config& c) { return std::to_string(c.getString("k", "").size()); }, "9996", ""},
  };
  for(const Case& c : cases)
  {
    const std::string name = uniqueName("Lines");
    writeFile(name, c.file);
    {
      // The block ends the life of the Config, and its destructor writes any added default;
      // reading the file before that would show the old text.
      Config config(name);
      EXPECT_EQ(c.get(config), c.value) << c.what;
    }
    // Cases that found their key must leave the file byte for byte as it was, including comments
    // and ignored lines.
    EXPECT_EQ(readFile(name), c.fileAfter.empty() ? c.file : c.fileAfter) << c.what;
  }
}

TEST_F(ConfigTest, ConversionOfFileText)
{
  struct Case
  {
    const char* text;
    int asInt;
    bool asBool;
    double asDouble;
    float asFloat;
  };
  // Integers take the leading digits and are clamped to the int range, so "12abc" gives 12 and
  // "99999999999" gives INT_MAX. The bool is true exactly when the integer reading is not 0, which
  // makes "-.5e1" false although it is -5.0 as a double. An exponent without digits spoils a
  // floating point number: "1e" is 0.0, yet 1 as an integer. "-1e40" fits a double but is clamped
  // to -FLT_MAX as a float.
  const std::vector<Case> cases = {
      {"12abc", 12, true, 12.0, 12.f},
      {"1.5", 1, true, 1.5, 1.5f},
      {"abc", 0, false, 0.0, 0.f},
      {"true", 0, false, 0.0, 0.f},
      {"2", 2, true, 2.0, 2.f},
      {"0", 0, false, 0.0, 0.f},
      {"-1", -1, true, -1.0, -1.f},
      {" +7", 7, true, 7.0, 7.f},
      {"99999999999", INT_MAX, true, 99999999999.0, 99999999999.f},
      {"-99999999999", INT_MIN, true, -99999999999.0, -99999999999.f},
      {"1e", 1, true, 0.0, 0.f},
      {"1e5x", 1, true, 1e5, 1e5f},
      {"-.5e1", 0, false, -5.0, -5.f},
      {"0.1.2", 0, false, 0.1, 0.1f},
      {"inf", 0, false, 0.0, 0.f},
      {"nan", 0, false, 0.0, 0.f},
      {"1e400", 1, true, DBL_MAX, FLT_MAX},
      {"-1e40", -1, true, -1e40, -FLT_MAX},
  };
  std::string file;
  // Each text is stored under four keys, for example i0, b0, d0 and f0, so that every getter
  // converts the file text itself and not a value already bound with another type.
  for(std::size_t i = 0; i < cases.size(); ++i)
    for(const char* type : {"i", "b", "d", "f"})
      file += type + std::to_string(i) + "=" + cases[i].text + "\n";
  const std::string name = uniqueName("Conversion");
  writeFile(name, file);
  {
    Config config(name);
    for(std::size_t i = 0; i < cases.size(); ++i)
    {
      const Case& c = cases[i];
      const std::string n = std::to_string(i);
      // The default -5 shows that text without a number, such as "abc", is read as 0 and does not
      // fall back to the default. Only an empty value counts as missing.
      EXPECT_EQ(config.getInt(("i" + n).c_str(), -5), c.asInt) << c.text;
      EXPECT_EQ(config.getBool(("b" + n).c_str(), true), c.asBool) << c.text;
      EXPECT_EQ(config.getDouble(("d" + n).c_str(), -5.0), c.asDouble) << c.text;
      EXPECT_EQ(config.getFloat(("f" + n).c_str(), -5.f), c.asFloat) << c.text;
    }
  }
  EXPECT_EQ(readFile(name), file) << "invalid numbers stay unchanged in the file";
}

TEST_F(ConfigTest, DefaultsWrittenBackAndReadNextRun)
{
  struct Case
  {
    const char* what;
    std::function<void(Config&)> get;
    const char* line;
  };
  // Floating point defaults are written with six significant digits and no trailing zeros: 2/3
  // becomes 0.666667, 1234567 becomes 1.23457e+06 and 3.0 becomes 3.
  const std::vector<Case> cases = {
      {"two thirds", [](Config& c) { c.getDouble("k", 2.0 / 3.0); }, "k=0.666667\n"},
      {"bool true", [](Config& c) { c.getBool("k", true); }, "k=1\n"},
      {"bool false", [](Config& c) { c.getBool("k", false); }, "k=0\n"},
      {"small float", [](Config& c) { c.getFloat("k", 0.00001f); }, "k=1e-05\n"},
      {"large double", [](Config& c) { c.getDouble("k", 1234567.0); }, "k=1.23457e+06\n"},
      {"whole double", [](Config& c) { c.getDouble("k", 3.0); }, "k=3\n"},
      {"tenth", [](Config& c) { c.getDouble("k", 0.1); }, "k=0.1\n"},
      {"int", [](Config& c) { c.getInt("k", -42); }, "k=-42\n"},
      {"string with blanks", [](Config& c) { c.getString("k", "a b"); }, "k=a b\n"},
  };
  for(const Case& c : cases)
  {
    const std::string name = uniqueName("Defaults");
    {
      // There is no file yet, so the one get adds its default and the destructor creates a file
      // with just that line.
      Config config(name);
      c.get(config);
    }
    EXPECT_EQ(readFile(name), c.line) << c.what;
  }

  // The written default is what the next run reads, not the exact default.
  const std::string name = uniqueName("NextRun");
  {
    Config config(name);
    // Within the first run the caller gets its own default back at full precision; the rounding
    // happens only on the way through the file.
    EXPECT_EQ(config.getDouble("k", 2.0 / 3.0), 2.0 / 3.0);
  }
  Config again(name);
  EXPECT_EQ(again.getDouble("k", 2.0 / 3.0), 0.666667);
}

TEST_F(ConfigTest, SavedSortedByKeyBytes)
{
  const std::string name = uniqueName("Sorted");
  // The comment line is there to show that a rewrite keeps keys and values only; it is absent from
  // the expected text.
  writeFile(name, "b=2\n# comment\nab=1\n");
  {
    Config config(name);
    config.getInt("a", 1);
    config.getInt("B", 3);
    config.getInt("a ", 4);
  }
  // Keys are ordered by byte value: "B" (0x42) comes before "a" (0x61), the shorter "a" before "a
  // ", and "a " before "ab" because a blank (0x20) is less than "b".
  EXPECT_EQ(readFile(name), "B=3\na=1\na =4\nab=1\nb=2\n");
}

TEST_F(ConfigTest, FileHoldingEveryKeyIsNotRewritten)
{
  const std::string name = uniqueName("Untouched");
  const std::string content = "x=1\ny=hello\n# note\n";
  writeFile(name, content);
  const std::string path = "config/" + name + ".cfg";
  // A modification time far in the past makes any rewrite visible, even one within the same second
  // as the test.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    Config config(name);
    EXPECT_EQ(config.getInt("x", 0), 1);
    EXPECT_EQ(config.getString("y", ""), "hello");
    // The second access to a key must not mark the configuration as changed either.
    EXPECT_EQ(config.getInt("x", 0), 1);
  }
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(readFile(name), content);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // Saving renames a new file over the old one, so a changed inode would reveal a rewrite even if
  // the time had been preserved.
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A configuration that is never accessed is neither read nor written.
  {
    Config unused(uniqueName("Unused"));
  }
  // The one entry is the file written above; the unused configuration must not have created its
  // own.
  EXPECT_EQ(configFolder().size(), 1u);
}

TEST_F(ConfigTest, CommandLineOverrides)
{
  const std::string name = uniqueName("Override");
  writeFile(name, "port=3100\n");
  // This key is also in the file, so the test shows both that 3200 wins over 3100 on reading and
  // that 3100 survives on disk.
  addConfigOverride(name, "port", "3200");
  addConfigOverride(name, "host", "10.0.0.1");
  addConfigOverride(name, "team", "First");
  addConfigOverride(name, "team", "Second"); // a later option replaces an earlier one
  // An empty override counts as missing, just like an empty value in a file, so the get below
  // returns its default 9.
  addConfigOverride(name, "empty", "");
  // Same key but another configuration name; it must not replace the 3200 given for this one.
  addConfigOverride("Other", "port", "1");
  {
    Config config(name);
    EXPECT_EQ(config.getInt("port", 0), 3200);
    // An override stands in for the missing key, so the default "localhost" is neither returned
    // nor written to the file.
    EXPECT_EQ(config.getString("host", "localhost"), "10.0.0.1");
    EXPECT_EQ(config.getString("team", ""), "Second");
    EXPECT_EQ(config.getInt("empty", 9), 9);
  }
  // Overrides are never written; only the missing "empty" default was added.
  EXPECT_EQ(readFile(name), "empty=9\nport=3100\n");

  // A set does not touch the override: a later first get still returns it.
  const std::string second = uniqueName("Override");
  addConfigOverride(second, "k", "5");
  Config config(second);
  // The set comes before any get of "k". The get still has to answer 5, not 6.
  config.setInt("k", 6);
  EXPECT_EQ(config.getInt("k", 0), 5);
}

// What the agent checks once its modules are made: each override's text must
// be a whole value of its key's type and range; keys nobody binds must be
// listed in the file or declared.
TEST_F(ConfigTest, OverrideProblemsNameTheKeyTheValueAndWhatIsExpected)
{
  const std::string name = uniqueName("Checked");
  writeFile(name, "listed=1\n");
  // Most keys come in pairs, one value that passes and one that fails the same check. "listed",
  // "later" and "typo" are not bound: the first is in the file, the second is declared and the
  // third is neither, so only "typo" is reported.
  const struct
  {
    const char* key;
    const char* value;
  } overrides[] = {{"count", "12"},   {"countBad", "12abc"}, {"real", "1e-3"}, {"realBad", "1.5.2"},
                   {"flag", "1"},     {"flagBad", "true"},   {"port", "65535"}, {"portBad", "65536"},
                   {"name", "Team_1-b"}, {"nameBad", "a b"}, {"listed", "0"},  {"later", "7"},
                   {"typo", "3"}};
  for(const auto& o : overrides)
    addConfigOverride(name, o.key, o.value);
  addConfigOverride("NoSuchConfig", "x", "1");
  // A check pairs a test of the text with the words that follow "expected" in the message when the
  // test fails.
  const ConfigTextCheck teamName{[](const std::string& text) { return text.find(' ') == std::string::npos; },
                                 "no blanks"};
  {
    Config config(name);
    // Declaring a key makes it known without giving it a type, so its override 7 is accepted
    // unchecked.
    config.declare("later");
    config.bindInt("count", 0);
    config.bindInt("countBad", 0);
    config.bindDouble("real", 0);
    config.bindFloat("realBad", 0);
    config.bindBool("flag", false);
    config.bindBool("flagBad", false);
    // Both ends of the range are allowed: 65535 passes here, while 65536 for the next key is
    // refused.
    config.bindInt("port", 1, {1, 65535});
    config.bindInt("portBad", 1, {1, 65535});
    config.bindString("name", "x", teamName);
    config.bindString("nameBad", "x", teamName);
    // The problems come out by configuration name and then by key, not in the order in which the
    // options were added: "flagBad" precedes "realBad" although it was given later.
    const std::vector<std::string> expected{
        "-c " + name + ".countBad=12abc: expected an integer",
        "-c " + name + ".flagBad=true: expected 0 or 1",
        "-c " + name + ".nameBad=a b: expected no blanks",
        "-c " + name + ".portBad=65536: expected an integer from 1 to 65535",
        "-c " + name + ".realBad=1.5.2: expected a number",
        "-c " + name + ".typo=3: configuration " + name + " has no key \"typo\"",
        "-c NoSuchConfig.x=1: no configuration is named \"NoSuchConfig\"",
    };
    // Asked after the bindings, because they supply the type and range that each text is checked
    // against.
    EXPECT_EQ(configOverrides.problems(), expected);
    // A configuration the program cannot check (a module it does not run) takes any key.
    const std::vector<std::string> unchecked = configOverrides.problems(
        "config", [](const std::string& configName) { return configName == "NoSuchConfig"; });
    EXPECT_EQ(unchecked.size(), expected.size() - 1);
  }
}

TEST_F(ConfigTest, SaveReplacesTheFileAtomically)
{
  const std::string name = uniqueName("Atomic");
  writeFile(name, "learned=1.5\n");
  const std::string path = "config/" + name + ".cfg";
  // Sets a known mode on the old file, so the check further down can tell that the replacement
  // took it over.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  // A reader holding the old file keeps seeing the whole old content: the new
  // content goes to another file that is renamed over it, never into the old one.
  std::ifstream oldFile(path);
  {
    Config config(name);
    config.setDouble("learned", 2.5);
    // 5000000000 does not fit in 32 bits, so a narrower conversion on the way to the file would
    // show.
    config.setUnsignedLong("count", 5000000000ul);
    config.save();
    // Read while the Config still lives, which proves that save() itself wrote the file and not
    // the destructor.
    EXPECT_EQ(readFile(name), "count=5000000000\nlearned=2.5\n");
  }
  std::stringstream oldContent;
  oldContent << oldFile.rdbuf();
  EXPECT_EQ(oldContent.str(), "learned=1.5\n");

  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(configFolder(), std::vector<std::string>{name + ".cfg"}) << "no temporary file left behind";
}

TEST_F(ConfigTest, StaysDirtyAfterSaveAndFailsSilentlyWithoutFolder)
{
  const std::string name = uniqueName("Dirty");
  {
    Config config(name);
    config.setInt("a", 1);
    config.save();
    // Overwrites the saved file behind the back of the Config. Saving does not clear the changed
    // state, so the destructor writes again and "a=1" replaces this edit.
    writeFile(name, "edited=1\n");
  }
  EXPECT_EQ(readFile(name), "a=1\n");

  ASSERT_EQ(std::system("rm -rf config"), 0);
  {
    // Without the folder the get still returns its default, and neither save() nor the destructor
    // may fail loudly or create the folder.
    Config config(name);
    EXPECT_EQ(config.getInt("a", 3), 3);
    config.save();
  }
  EXPECT_EQ(access("config", F_OK), -1);
}

TEST_F(ConfigTest, TypeMismatchConvertsInsteadOfOverwriting)
{
  const std::string name = uniqueName("Typed");
  Config config(name);
  struct Case
  {
    const char* what;
    std::function<void(Config&)> set;
    // What both the getter and the handle must return after the set, since the key is already
    // bound as an int.
    int boundInt;
    std::string fileText;
  };
  // A value of another type is converted to the bound type: 5000000000 and 1e30 are clamped to
  // INT_MAX, -2.7 is cut towards zero to -2, and "12abc" is read like file text as 12.
  const std::vector<Case> cases = {
      {"unsigned long beyond int", [](Config& c) { c.setUnsignedLong("n", 5000000000ul); }, INT_MAX, "5000000000"},
      {"unsigned long in range", [](Config& c) { c.setUnsignedLong("n", 17ul); }, 17, "17"},
      {"double truncates", [](Config& c) { c.setDouble("n", -2.7); }, -2, "-2.7"},
      {"double beyond int", [](Config& c) { c.setDouble("n", 1e30); }, INT_MAX, "1e+30"},
      {"string like a file value", [](Config& c) { c.setString("n", "12abc"); }, 12, "12abc"},
      {"bool", [](Config& c) { c.setBool("n", true); }, 1, "1"},
  };
  // Neighbouring bindings must survive whatever is set into "n".
  ConfigValue<int> before = config.bindInt("before", 11);
  EXPECT_EQ(config.getInt("n", 0), 0);
  ConfigValue<int> after = config.bindInt("after", 22);
  ConfigValue<int> n = config.bindInt("n", 0);
  for(const Case& c : cases)
  {
    c.set(config);
    EXPECT_EQ(config.getInt("n", 0), c.boundInt) << c.what;
    // The handle taken before the loop must follow every set, without being bound again.
    EXPECT_EQ(n.get(), c.boundInt) << c.what;
    EXPECT_EQ(before.get(), 11) << c.what;
    EXPECT_EQ(after.get(), 22) << c.what;
  }
  config.save();
  // The last case set a bool, so "n" is saved as 1.
  EXPECT_EQ(readFile(name), "after=22\nbefore=11\nn=1\n");

  // Gets of another type convert the bound value.
  config.setDouble("d", 2.75);
  EXPECT_EQ(config.getDouble("d", 0.0), 2.75);
  EXPECT_EQ(config.getInt("d", 0), 2);
  EXPECT_EQ(config.getString("d", ""), "2.75");
  EXPECT_EQ(config.getBool("d", false), true);
  EXPECT_EQ(config.bindFloat("d", 0.f).get(), 2.75f);
}

TEST_F(ConfigTest, DebugWatchAndSetOfBoundValues)
{
  const std::string name = uniqueName("Debug");
  Config config(name);
  const std::string prefix = "config:" + name + ":";

  // First get registers nothing; the second registers the debug value.
  EXPECT_EQ(config.getInt("n", 1), 1);
  EXPECT_EQ(findDebugModify(prefix + "n"), nullptr);
  EXPECT_EQ(config.getInt("n", 1), 1);
  DebugModifyEntry* n = findDebugModify(prefix + "n");
  ASSERT_NE(n, nullptr);
  // Until it is watched, an entry carries its own key as its text.
  EXPECT_EQ(n->value, prefix + "n");

  // Each case uses its own key, so that the state of one debug entry cannot reach the next.
  struct Case
  {
    const char* what;
    std::function<void()> get; // first and second get
    const char* key;
    const char* setText;
    std::function<std::string()> read;
    const char* value;
    const char* watched;
  };
  // Debug text follows stricter rules than file text: 0x10 is accepted as 16, but a bool must be
  // the word true or false, so "1" is refused and the old value stays. Published text ends in a
  // blank, and a string holding blanks is put in quotes.
  const std::vector<Case> cases = {
      {"int with hex prefix", [&] { config.getInt("i", 0); }, "i", "0x10", [&] { return std::to_string(config.getInt("i", 0)); },
       "16", "16 "},
      {"bool is true or false", [&] { config.getBool("b", true); }, "b", "false",
       [&] { return std::to_string(config.getBool("b", true)); }, "0", "false "},
      {"a bool set to 1 is refused and keeps its value", [&] { config.getBool("r", true); }, "r", "1",
       [&] { return std::to_string(config.getBool("r", true)); }, "1", "true "},
      {"string is one word", [&] { config.getString("s", ""); }, "s", "word",
       [&] { return config.getString("s", ""); }, "word", "word "},
      {"quoted string keeps blanks", [&] { config.getString("q", ""); }, "q", "\"two words\"",
       [&] { return config.getString("q", ""); }, "two words", "\"two words\" "},
      {"double", [&] { config.getDouble("d", 0.0); }, "d", "0.25",
       [&] { return std::to_string(config.getDouble("d", 0.0)); }, "0.250000", "0.250000 "},
      {"float", [&] { config.getFloat("f", 0.f); }, "f", "1.5",
       [&] { return std::to_string(config.getFloat("f", 0.f)); }, "1.500000", "1.500000 "},
  };
  for(const Case& c : cases)
  {
    // Two gets are needed, because the first one on a key does not register a debug entry and the
    // lookup below would return null.
    c.get();
    c.get();
    DebugModifyEntry* entry = findDebugModify(prefix + c.key);
    ASSERT_NE(entry, nullptr) << c.what;
    {
      // The set text is a plain string shared with other threads, so it is written under the lock.
      // The mode is raised only afterwards, so that no get applies an unfinished text.
      DebugLock lock;
      entry->setValue = c.setText;
    }
    // Mode 1 applies the text at the next get and then falls back to 0; mode 2, used further down,
    // stays on.
    entry->setMode = 1;
    entry->watchCount = 1;
    // This single get does both jobs: it applies the set first and then publishes the new value to
    // the watcher.
    EXPECT_EQ(c.read(), c.value) << c.what;
    EXPECT_EQ(entry->setMode.load(), 0) << c.what << ": a one-time set is consumed";
    EXPECT_EQ(entry->value, c.watched) << c.what;
    entry->watchCount = 0;
  }

  // A permanent set is applied at every get, also through a handle; a set from
  // the program in between is overwritten again.
  ConfigValue<double> handle = config.bindDouble("speed", 1.0);
  EXPECT_EQ(handle.get(), 1.0); // registers the debug value
  DebugModifyEntry* speed = findDebugModify(prefix + "speed");
  ASSERT_NE(speed, nullptr);
  {
    DebugLock lock;
    speed->setValue = "0.5";
  }
  // Mode 2 keeps winning: the 3.0 set by the program below is replaced by 0.5 at the next get.
  speed->setMode = 2;
  EXPECT_EQ(handle.get(), 0.5);
  config.setDouble("speed", 3.0);
  EXPECT_EQ(handle.get(), 0.5);
  speed->setMode = 0;
  // Switching the mode off does not restore an earlier value, so 3.0 is set once more before it is
  // expected.
  config.setDouble("speed", 3.0);
  EXPECT_EQ(handle.get(), 3.0);
  EXPECT_EQ(config.getDouble("speed", 1.0), 3.0);
}

TEST_F(ConfigTest, HandlesAreSharedSafelyBetweenThreads)
{
  const std::string name = uniqueName("Threads");
  Config config(name);
  ConfigValue<int> counter = config.bindInt("counter", 0);
  ConfigValue<std::string> label = config.bindString("label", "a");
  // The reader thread only records a failure here; the expectation is made after both threads have
  // ended.
  std::atomic<bool> bad{false};
  std::thread writer([&] {
    for(int i = 1; i <= 2000; ++i)
    {
      config.setInt("counter", i);
      // Labels of different lengths alternate, so that a read in the middle of a change would give
      // text outside the three allowed values.
      config.setString("label", i % 2 ? "odd" : "even");
    }
  });
  std::thread reader([&] {
    int last = 0;
    for(int i = 0; i < 2000; ++i)
    {
      // The writer only counts upwards, so a number below the previous one would mean that an old
      // value came back.
      const int now = counter.get();
      const std::string text = label.get();
      if(now < last || (text != "a" && text != "odd" && text != "even"))
        bad = true;
      last = now;
      // Adds and reads a further key from this thread while the other one sets values, so the key
      // table is shared as well.
      config.getDouble("other", 1.0);
    }
  });
  writer.join();
  reader.join();
  EXPECT_FALSE(bad);
  EXPECT_EQ(counter.get(), 2000);
}

TEST(ConfigCStringKey, ViewsCopiesAndHash)
{
  char text[] = "speed";
  const CStringKey view(text);
  EXPECT_FALSE(view.owned);
  EXPECT_EQ(view.str, text);
  // A key made from a char pointer only refers to the characters, while copying a key duplicates
  // them, so the copy stays valid when the original text changes.
  CStringKey copy(view);
  EXPECT_TRUE(copy.owned);
  EXPECT_NE(copy.str, text);
  text[0] = 'S'; // the copy owns its characters
  EXPECT_EQ(std::string(copy.str), "speed");
  // The view now reads "Speed" and the copy still "speed"; comparison goes by characters, not by
  // address.
  EXPECT_FALSE(copy == view);
  EXPECT_TRUE(copy == CStringKey("speed"));

  struct Case
  {
    const char* key;
    std::uint64_t hash;
  };
  const std::uint64_t abcdefgh = 0x6867666564636261ull; // "abcdefgh" as a little-endian word
  // The hash is 1 plus the sum of the 8-byte groups that lie wholly before the terminator.
  // "abcdefg" with its terminator fills one group, which does not count, so every key shorter than
  // 8 characters hashes to 1 and must be told apart by comparison. "abcdefghabcdefgh" has two
  // counted groups and gives 1 + 2 * abcdefgh.
  const std::vector<Case> cases = {
      {"", 1},
      {"short", 1},
      {"abcdefg", 1},
      {"abcdefgh", 1 + abcdefgh},
      {"abcdefghXYZ", 1 + abcdefgh}, // the group holding the terminator never counts
      {"abcdefghabcdefgh", 1 + 2 * abcdefgh},
  };
  for(const Case& c : cases)
    EXPECT_EQ(CStringKey(c.key).hash(), static_cast<std::size_t>(c.hash)) << c.key;
}
