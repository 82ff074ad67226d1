// Reading arm-motion files: sections, keyframe lines, the lines that are
// rejected (with file and line named) and which directory entries are motions.

#include "modules/motion/IKArmMotion.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Each test gets its own temporary directory and an empty motion table. load() passes text through
// a real file into the loader and hands back what was printed, so a test can check the messages
// and the resulting table separately.
class ArmMotionFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/armmotion-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The trailing slash matters: file names are appended to this string directly, and loadMotions
    // is given it in the same form.
    directory = std::string(pattern) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  void write(const std::string& name, const std::string& content) const
  {
    // Binary mode keeps "\r\n" and a missing final line feed exactly as the test wrote them. The
    // temporary stream is closed at the end of the statement, so the file is complete before it is
    // read.
    std::ofstream(directory + name, std::ios::binary) << content;
  }

  /** Loads one file as motion "m" and returns what was printed. */
  std::string load(const std::string& content)
  {
    write("m.mot", content);
    return ModuleHarness::captureOutput([&] { IKArmMotion::loadFile(directory + "m.mot", "m", table); });
  }

  std::string directory;
  // Keeps its entries from one load() to the next within a test; clear it where counts must belong
  // to a single load.
  IKArmMotion::MotionTable table;
};

// A valid line: arm word, three position values, three rotation values, two extra values,
// interpolation 1 and duration 500.
const char* const frameLine = "left 100 98 20  0 0 0  0.1 0.2  1 500\n";
} // namespace

TEST_F(ArmMotionFileTest, SectionsSortKeyframesIntoTheTwoLists)
{
  const std::string output = load("# a wave\n"
                                  "right 1 2 3 0 0 0 0 0 1 100\n"      // before any section: other list
                                  "[leftArm]\n"
                                  "left 10 20 30 0.1 0.2 0.3 0.4 0.5 0 250\n"
                                  "\n"
                                  "   \n"
                                  "[leftArm without end\n"             // not a header: still leftArm
                                  "left 11 21 31 0 0 0 0 0 1 300\n"
                                  "[rightArm]\n"
                                  "right 12 22 32 0 0 0 0 0 7 400\n"
                                  "[]\n"
                                  "Left 13 23 33 0 0 0 0 0 1 500\n"); // any word but "left" is the right arm
  EXPECT_EQ(output, "");
  ASSERT_EQ(table.count("m"), 1u);
  const ArmMotionData& motion = table["m"];
  // The section picks the list and the arm word picks the arm. The left list gets durations 250
  // and 300; the other list gets 100, 400 and 500, in file order.
  ASSERT_EQ(motion.leftArmFrames.size(), 2u);
  ASSERT_EQ(motion.otherFrames.size(), 3u);

  const ArmKeyFrame& first = motion.leftArmFrames[0];
  EXPECT_EQ(first.arm, ArmKeyFrame::left);
  EXPECT_DOUBLE_EQ(first.position.x, 10.0);
  EXPECT_DOUBLE_EQ(first.position.y, 20.0);
  EXPECT_DOUBLE_EQ(first.position.z, 30.0);
  EXPECT_DOUBLE_EQ(first.rotation.x, 0.1);
  EXPECT_DOUBLE_EQ(first.rotation.y, 0.2);
  EXPECT_DOUBLE_EQ(first.rotation.z, 0.3);
  EXPECT_DOUBLE_EQ(first.extra[0], 0.4);
  EXPECT_DOUBLE_EQ(first.extra[1], 0.5);
  EXPECT_EQ(first.interpolation, 0);
  EXPECT_EQ(first.duration, 250);
  EXPECT_EQ(motion.leftArmFrames[1].duration, 300);

  EXPECT_EQ(motion.otherFrames[0].duration, 100);
  // The interpolation number is stored as read, even a value such as 7.
  EXPECT_EQ(motion.otherFrames[1].interpolation, 7);
  EXPECT_EQ(motion.otherFrames[2].arm, ArmKeyFrame::right);
  EXPECT_DOUBLE_EQ(motion.otherFrames[2].position.x, 13.0);
}

TEST_F(ArmMotionFileTest, WindowsLineEndsAndALastLineWithoutLineFeed)
{
  EXPECT_EQ(load("[leftArm]\r\nleft 1 2 3 0 0 0 0 0 1 100\r\nleft 4 5 6 0 0 0 0 0 1 200"), "");
  ASSERT_EQ(table["m"].leftArmFrames.size(), 2u);
  EXPECT_EQ(table["m"].leftArmFrames[1].duration, 200);
}

TEST_F(ArmMotionFileTest, BadLinesAreSkippedWithFileAndLine)
{
  // One character more than the longest accepted arm word.
  const std::string longWord(72, 'l');
  const struct
  {
    std::string line;
    const char* reason;
  } cases[] = {
    {"left 100 98 20 0 0 0 0.1 0.2 1\n", "expected an arm word and 10 numbers"}, // no duration
    {"left 100 98 20\n", "expected an arm word and 10 numbers"},
    {"left 100 98 twenty 0 0 0 0.1 0.2 1 500\n", "expected an arm word and 10 numbers"},
    {"left 100 98 20 0 0 0 0.1 0.2 1 0\n", "duration must be a positive number"},
    {"left 100 98 20 0 0 0 0.1 0.2 1 -40\n", "duration must be a positive number"},
    {longWord + " 100 98 20 0 0 0 0.1 0.2 1 500\n", "arm word longer than 71 characters"},
  };
  for(const auto& bad : cases)
  {
    table.clear();
    const std::string path = directory + "m.mot";
    const std::string output = load(std::string("[leftArm]\n") + frameLine + bad.line + frameLine);
    // rfind with position 0 can only match at the start, so this is a prefix test; text after the
    // reason is left open.
    EXPECT_EQ(output.rfind("IKArmMotion: " + path + ":3: " + bad.reason, 0), 0u) << bad.line << output;
    // The first line feed must be the last character. Empty output would also pass, as both sides
    // are then npos, so the prefix check above is needed too.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line per bad line: " << output;
    ASSERT_EQ(table["m"].leftArmFrames.size(), 2u) << bad.line;
  }
}

TEST_F(ArmMotionFileTest, AnArmWordOfSeventyOneCharactersIsRead)
{
  EXPECT_EQ(load(std::string(71, 'r') + " 1 2 3 0 0 0 0 0 1 100\n"), "");
  ASSERT_EQ(table["m"].otherFrames.size(), 1u);
  EXPECT_EQ(table["m"].otherFrames[0].arm, ArmKeyFrame::right);
}

TEST_F(ArmMotionFileTest, AFileWithoutKeyframesMakesNoMotion)
{
  EXPECT_EQ(load("# nothing\n[leftArm]\n"), "");
  // Checked with empty() because table["m"] would itself insert an entry.
  EXPECT_TRUE(table.empty());
  // A missing file is skipped silently.
  EXPECT_EQ(ModuleHarness::captureOutput([&] { IKArmMotion::loadFile(directory + "none.mot", "none", table); }), "");
  EXPECT_TRUE(table.empty());
}

TEST_F(ArmMotionFileTest, OnlyNamesEndingInTheSuffixAreMotions)
{
  // Only the first two and the last name count. "y.mot.mot" is left out although it ends in the
  // suffix, while ".mot" gives a motion with an empty name.
  for(const char* name : {"wave.mot", "a.b.mot", "x.mot~", "x.mot.bak", "x.motion", "y.mot.mot", "mot", ".mot"})
    write(name, std::string("[leftArm]\n") + frameLine + frameLine);
  // A directory with a matching name must not add an entry either.
  std::filesystem::create_directory(directory + "folder.mot");
  IKArmMotion::loadMotions(directory, table);
  std::string names;
  for(const auto& motion : table)
    names += "<" + motion.first + ">";
  // The string also fixes the order in which the table is walked: sorted by name, with the empty
  // name first.
  EXPECT_EQ(names, "<><a.b><wave>");

  // A directory that does not exist loads nothing.
  table.clear();
  IKArmMotion::loadMotions(directory + "missing/", table);
  EXPECT_TRUE(table.empty());
}
