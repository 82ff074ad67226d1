// The special-action file reader and the keyframe list it fills.

#include "modules/motion/SpecialAction.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
// Gives each test its own directory for action files. load() goes through the real constructor
// with a file on disk, so reader, keyframe list and printed messages are tested together.
class ActionFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X's in place, so this has to be a writable array; afterwards it holds
    // the name of the new directory.
    char pattern[] = "/tmp/actionfiletest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }

  // Removes recursively, as one test creates a directory inside this one.
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Writes the bytes unchanged, which matters for the cases with carriage returns or without a
  // final line feed. An existing file is cut to the new content, so load() can use the same name
  // again and again.
  std::string write(const std::string& name, const std::string& content) const
  {
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    return path;
  }

  // Loads the text and returns what the reader printed.
  std::string load(const std::string& content, SpecialAction& action) const
  {
    const std::string path = write("test.act", content);
    // The file is read inside the constructor, so the call has to sit within the capture for the
    // reader's messages to be returned.
    return ModuleHarness::captureOutput([&] { action = SpecialAction(path); });
  }

  std::string dir;
};

// Each zero is followed by a blank, so more text can be appended directly.
std::string zeros(int count)
{
  std::string text;
  for(int i = 0; i < count; ++i)
    text += "0 ";
  return text;
}

// Every joint angle of a keyframe, in file order (left leg, right leg, left arm, right arm).
std::vector<float> fileOrder(const SpecialActionState& state)
{
  std::vector<float> angles;
  // The file starts with the 12 leg angles, joints 10 to 21, and ends with the 8 arm angles,
  // joints 2 to 9. Joints 0 and 1 have no place in the file, which leaves 20 angles per keyframe.
  for(int joint = 10; joint <= 21; ++joint)
    angles.push_back(state.getJoint(joint));
  for(int joint = 2; joint <= 9; ++joint)
    angles.push_back(state.getJoint(joint));
  return angles;
}
} // namespace

TEST_F(ActionFileTest, FileOrderMapsToJoints)
{
  SpecialAction action;
  const std::string printed =
    load("1 2 3 4 5 6 7 8 9 10 11 12\n13 14 15 16 17 18 19 20   500\n", action);
  // Twenty angles and a duration make one keyframe however the numbers are split over lines:
  // number 12 goes to joint 21, number 13 to joint 2 and number 21 is the duration.
  EXPECT_EQ(printed, "");
  ASSERT_EQ(action.size(), 1u);
  SpecialActionState& state = action.getNextState();
  EXPECT_EQ(state.getJoints().size(), 22u);
  EXPECT_EQ(state.getJoint(0), 0.f);
  EXPECT_EQ(state.getJoint(1), 0.f);
  for(int i = 0; i < 12; ++i)
    EXPECT_EQ(state.getJoint(10 + i), static_cast<float>(i + 1)) << "leg joint " << 10 + i;
  for(int i = 0; i < 8; ++i)
    EXPECT_EQ(state.getJoint(2 + i), static_cast<float>(13 + i)) << "arm joint " << 2 + i;
  EXPECT_EQ(state.getDuration(), 500.f);
  EXPECT_EQ(state.getProgress(), 0.0);
  EXPECT_EQ(state.getJoint(30), 0.f); // no entry
}

// The two -90 values are numbers 13 and 17 of the file, which land on joints 2 and 6.
TEST_F(ActionFileTest, ArmsDownKeyframe)
{
  SpecialAction action;
  EXPECT_EQ(load(zeros(12) + "-90 0 0 0 -90 0 0 0 500", action), "");
  ASSERT_EQ(action.size(), 1u);
  const SpecialActionState& state = action.getNextState();
  for(int joint = 0; joint < 22; ++joint)
    EXPECT_EQ(state.getJoint(joint), joint == 2 || joint == 6 ? -90.f : 0.f) << joint;
  EXPECT_EQ(state.getDuration(), 500.f);
}

// How single tokens are read: the 20 angles are the given text followed by
// zeros, so the first angles show the numbers read and the output what was echoed.
TEST_F(ActionFileTest, TokensAndEchoedCharacters)
{
  struct Case
  {
    const char* text;
    std::vector<float> numbers;
    const char* printed;
  };
  // A character that fits no token is echoed and skipped while the digits around it still count:
  // 1e5 gives 1 and 5 with an echoed e, and .5 gives 5. A minus belongs to a number only directly
  // before a digit. A carriage return is echoed too, but blanks, tabs, line feeds and complete
  // comments vanish silently.
  const Case cases[] = {
    {"12", {12.f}, ""},
    {"007", {7.f}, ""},
    {"-12", {-12.f}, ""},
    {"12.", {12.f}, ""},
    {"2.25", {2.25f}, ""},
    {"-0.5", {-0.5f}, ""},
    {".5", {5.f}, "."},
    {"+5", {5.f}, "+"},
    {"1,2", {1.f, 2.f}, ","},
    {"1e5", {1.f, 5.f}, "e"},
    {"-7-8", {-7.f, -8.f}, ""},
    {"1\r\n2\r\n", {1.f, 2.f}, "\r\r"},
    {"3 - 4", {3.f, 4.f}, "-"},
    {"0.1", {0.1f}, ""},
    {"12# comment 5 6\n13", {12.f, 13.f}, ""},
    {"# 1 2 3\n4", {4.f}, ""},
    {"\t4\t\n", {4.f}, ""},
  };
  for(const Case& c : cases)
  {
    SpecialAction action;
    // Fills up to 20 angles so that the 100 is read as the duration: two numbers as in 1,2 need 18
    // zeros. The blank put after the text keeps its last number apart from the first zero, or 12
    // would be read as 120.
    const int padding = 20 - static_cast<int>(c.numbers.size());
    const std::string printed = load(std::string(c.text) + " " + zeros(padding) + "100\n", action);
    EXPECT_EQ(printed, c.printed) << c.text;
    ASSERT_EQ(action.size(), 1u) << c.text;
    const std::vector<float> angles = fileOrder(action.getNextState());
    for(std::size_t i = 0; i < c.numbers.size(); ++i)
      EXPECT_EQ(angles[i], c.numbers[i]) << c.text << " number " << i;
  }
}

TEST_F(ActionFileTest, CommentOnLastLineWithoutLineFeedIsRead)
{
  SpecialAction action;
  // As a comment line the three zeros would be skipped...
  EXPECT_EQ(load(zeros(18) + "\n# 0 0 0\n", action), "Fehler: syntax error, unexpected $end, expecting POSINT or FLOAT\n");
  EXPECT_EQ(action.size(), 0u);
  // ...without the final line feed they are numbers: 18 + 3 = 21, one keyframe.
  EXPECT_EQ(load(zeros(18) + "\n#0 0 7", action), "#");
  ASSERT_EQ(action.size(), 1u);
  // The 7 is number 21 and so becomes the duration.
  EXPECT_EQ(action.getNextState().getDuration(), 7.f);
}

TEST_F(ActionFileTest, SyntaxErrorsKeepCompleteKeyframes)
{
  struct Case
  {
    std::string text;
    std::size_t keyframes;
    const char* printed;
  };
  const std::string keyframe = zeros(20) + "100\n";
  // Reading stops at the first error: in the first case the two keyframes before it are kept and
  // the good one after it is never added. A duration must be a whole number without a sign, so
  // both 500.0 and -20 arrive as FLOAT and are refused. A file without any number is valid and
  // prints nothing.
  const Case cases[] = {
    {keyframe + keyframe + zeros(20) + "500.0\n" + keyframe, 2,
     "Fehler: syntax error, unexpected FLOAT, expecting POSINT\n"},
    {keyframe + zeros(20) + "-20\n", 1, "Fehler: syntax error, unexpected FLOAT, expecting POSINT\n"},
    {keyframe + zeros(7), 1, "Fehler: syntax error, unexpected $end, expecting POSINT or FLOAT\n"},
    {zeros(1), 0, "Fehler: syntax error, unexpected $end, expecting POSINT or FLOAT\n"},
    {keyframe + zeros(20), 1, "Fehler: syntax error, unexpected $end, expecting POSINT\n"},
    {"", 0, ""},
    {"  \n\t\n# only a comment\n\n", 0, ""},
  };
  for(const Case& c : cases)
  {
    SpecialAction action;
    EXPECT_EQ(load(c.text, action), c.printed) << c.text;
    EXPECT_EQ(action.size(), c.keyframes) << c.text;
  }
}

// A missing file gives no message, unlike one that opens but cannot be read, which
// UnreadableFileIsReportedAndEmpty covers.
TEST_F(ActionFileTest, MissingFileIsSilentlyEmpty)
{
  SpecialAction action;
  const std::string printed = ModuleHarness::captureOutput([&] { action = SpecialAction(dir + "/none.act"); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(action.size(), 0u);
}

TEST_F(ActionFileTest, NextLoadReadsOnlyItsOwnFile)
{
  // The rest of the first file after its error must not reach the second load.
  const std::string first = write("first.act", zeros(20) + "1.5 " + zeros(20) + "100\n");
  const std::string second = write("second.act", zeros(19) + "33 200\n");
  SpecialAction a, b;
  const std::string printed = ModuleHarness::captureOutput([&] {
    a = SpecialAction(first);
    b = SpecialAction(second);
  });
  EXPECT_EQ(printed, "Fehler: syntax error, unexpected FLOAT, expecting POSINT\n");
  EXPECT_EQ(a.size(), 0u);
  // The unread rest of first.act is a complete keyframe in itself, so leftover input would give b
  // a second entry. The 33 is angle number 20 and belongs to joint 9.
  ASSERT_EQ(b.size(), 1u);
  const SpecialActionState& state = b.getNextState();
  EXPECT_EQ(state.getJoint(9), 33.f);
  EXPECT_EQ(state.getDuration(), 200.f);
}

// The generated scanner would end the program with status 2 on a read error;
// the action stays empty instead and the program goes on.
TEST_F(ActionFileTest, UnreadableFileIsReportedAndEmpty)
{
  // A directory can be opened for reading, but the first read fails, which triggers the read error
  // without special permissions.
  ASSERT_EQ(mkdir((dir + "/stand.act").c_str(), 0700), 0);
  SpecialAction action;
  const std::string printed =
    ModuleHarness::captureOutput([&] { action = SpecialAction(dir + "/stand.act"); });
  EXPECT_EQ(printed, "Could not read " + dir + "/stand.act: input in flex scanner failed (Is a directory)\n");
  EXPECT_EQ(action.size(), 0u);

  // The reader still works afterwards.
  SpecialAction next;
  EXPECT_EQ(load(zeros(20) + "100", next), "");
  EXPECT_EQ(next.size(), 1u);
}

TEST_F(ActionFileTest, DurationBeyondInt32Saturates)
{
  SpecialAction action;
  EXPECT_EQ(load(zeros(20) + "99999999999999", action), "");
  ASSERT_EQ(action.size(), 1u);
  // The 32-bit limit has no exact float; both sides round to 2147483648.
  EXPECT_EQ(action.getNextState().getDuration(), 2147483647.f);
}

namespace
{
// Builds an action without a file, which also allows the zero and negative durations the walking
// tests need.
SpecialAction withDurations(const std::vector<float>& durations)
{
  SpecialAction action;
  for(std::size_t i = 0; i < durations.size(); ++i)
  {
    SpecialActionState state;
    state.setJoint(2, static_cast<float>(i)); // identifies the keyframe
    state.setDuration(durations[i]);
    action.addState(state);
  }
  return action;
}

// Index of each keyframe handed out, the printed text and the flags after each call.
struct Step
{
  int keyframe;
  bool finished;
  // The position the next call starts from, not that of the keyframe just handed out; it equals
  // the size after the last keyframe and returns to 0 when the action finishes.
  unsigned index;
};

// Makes one getNextState() call per step and reads the flags after it. It does not reset the
// action, so a second call goes on where the first stopped.
void expectSteps(SpecialAction& action, const std::vector<Step>& steps, const std::string& printed)
{
  std::string output = ModuleHarness::captureOutput([&] {
    for(std::size_t i = 0; i < steps.size(); ++i)
    {
      const SpecialActionState& state = action.getNextState();
      EXPECT_EQ(state.getJoint(2), static_cast<float>(steps[i].keyframe)) << "call " << i;
      EXPECT_EQ(action.isFinished(), steps[i].finished) << "call " << i;
      EXPECT_EQ(action.getCurrentIndex(), steps[i].index) << "call " << i;
    }
  });
  EXPECT_EQ(output, printed);
}
} // namespace

TEST_F(ActionFileTest, NextStateWalksToTheEndOnce)
{
  SpecialAction action = withDurations({100, 100, 100});
  // Three keyframes take four calls: the last keyframe is handed out once more, and only that
  // extra call sets the finished flag.
  expectSteps(action, {{0, false, 1}, {1, false, 2}, {2, false, 3}, {2, true, 0}}, "");
  // Once finished, a call prints the message and hands out the first keyframe without moving on,
  // until reset() is called.
  expectSteps(action, {{0, true, 0}}, "Action finished, you must reset first!\n");
  action.reset();
  expectSteps(action, {{0, false, 1}}, "");
}

TEST_F(ActionFileTest, NextStatePassesOverKeyframesWithoutDuration)
{
  SpecialAction action = withDurations({100, 0, 200});
  // The second call starts at index 1, finds duration 0 and goes on to keyframe 2, so the index
  // jumps from 1 to 3.
  expectSteps(action, {{0, false, 1}, {2, false, 3}, {2, true, 0}}, "");

  // A last keyframe without duration ends the action on the first keyframe.
  SpecialAction lastEmpty = withDurations({100, 200, -5});
  // The third call passes over the -5 and runs off the end, so it falls back to the first keyframe
  // with the message; a usable last keyframe would be repeated silently.
  expectSteps(lastEmpty, {{0, false, 1}, {1, false, 2}, {0, true, 0}}, "Action finished, you must reset first!\n");

  // A first keyframe without duration is passed over too.
  SpecialAction firstEmpty = withDurations({0, 100});
  expectSteps(firstEmpty, {{1, false, 2}, {1, true, 0}}, "");
}

TEST_F(ActionFileTest, NextStateEndsOnDegenerateActions)
{
  SpecialAction empty;
  EXPECT_EQ(ModuleHarness::captureOutput([&] { EXPECT_TRUE(empty.getNextState().getJoints().empty()); }),
            "No state available for this action!\n");

  SpecialAction noDuration = withDurations({0, 0});
  const std::string printed = ModuleHarness::captureOutput([&] {
    // With no usable keyframe the search has to end by itself; a loop looking for a positive
    // duration would never return. The checks below fix only the finished flag, an index within
    // the list and the message.
    for(int call = 0; call < 3; ++call)
      noDuration.getNextState();
  });
  EXPECT_TRUE(noDuration.isFinished());
  EXPECT_LT(noDuration.getCurrentIndex(), 2u);
  EXPECT_NE(printed.find("Action finished, you must reset first!\n"), std::string::npos);
}

TEST_F(ActionFileTest, ResetClearsProgress)
{
  SpecialAction action = withDurations({100, 100});
  // getNextState() returns a reference to the stored keyframe, so the progress set here stays in
  // the action until reset() clears it.
  action.getNextState().setProgress(0.5);
  action.getNextState().setProgress(0.7);
  action.getNextState();
  EXPECT_TRUE(action.isFinished());
  action.reset();
  EXPECT_FALSE(action.isFinished());
  EXPECT_EQ(action.getCurrentIndex(), 0u);
  EXPECT_EQ(action.getNextState().getProgress(), 0.0);
  // The second call reaches the second keyframe, which held 0.7, so reset() has to clear every
  // keyframe and not just the first.
  EXPECT_EQ(action.getNextState().getProgress(), 0.0);
}
