/*
 * Feeds a DebugCommandReader made-up receives and checks which lines come out, then checks how
 * getWord and getWordStart split a line. Bytes go in through feed, whose cuts stand for the
 * arbitrary borders of TCP receives, and drain takes out the finished lines. Zero bytes and
 * overlong input never appear as lines, so the tests ask for those through takeBinarySwitch and
 * takeOverflow.
 */
#include "framework/DebugCommandReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> drain(DebugCommandReader& reader)
{
  std::vector<std::string> lines;
  std::string line;
  while(reader.nextLine(line))
    lines.push_back(line);
  return lines;
}

void feed(DebugCommandReader& reader, const std::string& bytes)
{
  reader.append(bytes.data(), bytes.size());
}
}

// A missing word is empty and starts at the line's length, as word 2 of "dr foo" at 6. For a
// quoted word the start lies behind the opening quote: the quote in the "a b" line is at 8, the
// word at 9.
TEST(DebugServerWords, SplitsAtBlankRunsAndHonoursQuotes)
{
  struct Case
  {
    std::string line;
    int index;
    std::string word;
    int start;
  };
  const Case cases[] = {
    {"dr foo", 0, "dr", 0},
    {"dr foo", 1, "foo", 3},
    {"dr foo", 2, "", 6},
    {"  set   key  1 2 3", 1, "key", 8},
    {"  set   key  1 2 3", 2, "1", 13},
    {"set key \"a b\" c", 2, "a b", 9},
    {"set key \"a b\" c", 3, "c", 14},
    {"set key a\"b c\"d", 2, "ab cd", 8},
    {"set\tkey", 0, "set\tkey", 0},
    {"set key \"\"", 2, "", 10},
    {"", 0, "", 0},
  };
  for(const Case& c : cases)
  {
    EXPECT_EQ(c.word, getWord(c.line, c.index)) << c.line << " word " << c.index;
    EXPECT_EQ(c.start, getWordStart(c.line, c.index)) << c.line << " word " << c.index;
  }
}

TEST(DebugServerCommandReader, TwoCommandsInOneReceiveBecomeTwoLines)
{
  DebugCommandReader reader;
  feed(reader, "dr foo\nget representation:JointData\n");
  EXPECT_EQ((std::vector<std::string>{"dr foo", "get representation:JointData"}), drain(reader));
  EXPECT_EQ(0u, reader.pendingBytes());
}

TEST(DebugServerCommandReader, CommandSplitOverReceivesIsKeptUntilItsLineEnd)
{
  DebugCommandReader reader;
  feed(reader, "set config:Joint");
  EXPECT_TRUE(drain(reader).empty());
  feed(reader, "PDControl:p_factor 0.");
  EXPECT_TRUE(drain(reader).empty());
  feed(reader, "52\nwatch x");
  EXPECT_EQ((std::vector<std::string>{"set config:JointPDControl:p_factor 0.52"}), drain(reader));
  feed(reader, "\n");
  EXPECT_EQ((std::vector<std::string>{"watch x"}), drain(reader));
}

TEST(DebugServerCommandReader, ZeroByteSwitchesModeAndNeverEntersACommand)
{
  DebugCommandReader reader;
  feed(reader, std::string("\0", 1));
  EXPECT_TRUE(reader.takeBinarySwitch());
  EXPECT_FALSE(reader.takeBinarySwitch());
  EXPECT_TRUE(drain(reader).empty());

  // The explicit length is needed because a string built from a plain literal would end at the
  // leading zero byte.
  feed(reader, std::string("\0watch a\n", 9));
  EXPECT_TRUE(reader.takeBinarySwitch());
  EXPECT_EQ((std::vector<std::string>{"watch a"}), drain(reader));
}

TEST(DebugServerCommandReader, CarriageReturnsAndEmptyLinesAreDropped)
{
  DebugCommandReader reader;
  feed(reader, "dr a\r\n\n\r\ndr b\n");
  EXPECT_EQ((std::vector<std::string>{"dr a", "dr b"}), drain(reader));
}

TEST(DebugServerCommandReader, OverlongLineIsDiscardedUpToItsEnd)
{
  DebugCommandReader reader(16);
  feed(reader, "dr ok\n");
  feed(reader, std::string(40, 'x'));
  EXPECT_TRUE(reader.takeOverflow());
  // The 6 bytes on top of the limit are "dr ok\n", which is complete but not yet drained.
  EXPECT_LE(reader.pendingBytes(), 16u + 6u);
  feed(reader, "yyy\ndr next\n");
  EXPECT_EQ((std::vector<std::string>{"dr ok", "dr next"}), drain(reader));
  EXPECT_FALSE(reader.takeOverflow());
}
