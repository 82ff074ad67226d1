// The team message frame over the say codec's 120 bits: header, chunk list,
// the writer's and the reader's rules at the capacity.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/BoolBitField.h"
#include "modules/teamcom/IntBitField.h"
#include "modules/teamcom/PositionBitField.h"
#include "modules/teamcom/SayCodec.h"
#include "modules/teamcom/TeamComFrame.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

using testsupport::ModuleHarness;

namespace
{
class TeamComFrameTest : public ::testing::Test
{
protected:
  TeamComFrameTest() : harness("[main]\n"), log("TeamComFrame"), frame(120)
  {
    harness.enableLog(true);
    testsupport::setPlayingField(field);
  }

  // A chunk of `size` bits with a recognisable pattern.
  BitField* chunk(int size)
  {
    owned.push_back(std::make_unique<BitField>(size));
    for(int i = 0; i < size; ++i)
      owned.back()->setBit(i, (i * 7 + size) % 3 == 0);
    return owned.back().get();
  }

  // Writes a message and returns the log output; the text goes to `text`.
  std::string write(const std::vector<BitField*>& chunks, int& used, std::string& text, int sender = 5)
  {
    const std::string output = ModuleHarness::captureOutput([&] {
      codec.reset();
      used = frame.write(codec, field, sender, true, Vector2<>(1.0, -2.0), chunks, log);
      codec.encode(text);
    });
    return output;
  }

  // Reads a heard text as the left team; false when the header or a chunk length is rejected.
  bool read(const std::string& text, BitFieldPool& chunks, std::string& output,
            bool ownLeft = true)
  {
    bool accepted = false;
    output = ModuleHarness::captureOutput([&] {
      if(!codec.decode(text))
        return;
      if(!frame.readHeader(codec, field, ownLeft, sender, position))
        return;
      accepted = frame.readChunks(codec, chunks, log);
    });
    return accepted;
  }

  // A raw message: header of sender 3 on the left, then these (length, fill) fields.
  std::string rawMessage(const std::vector<std::pair<int, int>>& fields)
  {
    codec.reset();
    IntBitField number(4);
    number.set(3);
    codec.write(number);
    BoolBitField left;
    left.set(true);
    codec.write(left);
    PositionBitField where(field, 14);
    where.set(Vector2<>());
    codec.write(where);
    for(const auto& [bits, value] : fields)
    {
      IntBitField f(bits);
      f.set(value);
      codec.write(f);
    }
    std::string text;
    codec.encode(text);
    return text;
  }

  static bool sameBits(const BitField& a, const BitField& b)
  {
    if(a.size() != b.size())
      return false;
    for(int i = 0; i < a.size(); ++i)
      if(a.getBit(i) != b.getBit(i))
        return false;
    return true;
  }

  ModuleHarness harness;
  Log log;
  TeamComFrame frame;
  SayCodec codec;
  FieldDimensions field;
  std::vector<std::unique_ptr<BitField>> owned;
  int sender = -1;
  Vector2<> position;
};
} // namespace

TEST_F(TeamComFrameTest, SizesFollowTheCapacity)
{
  EXPECT_EQ(frame.getLengthBits(), 7);
  EXPECT_EQ(frame.getMaxChunkBits(), 94);
  const TeamComFrame udp(6208);
  EXPECT_EQ(udp.getLengthBits(), 13);
  EXPECT_EQ(udp.getMaxChunkBits(), 6176);
}

TEST_F(TeamComFrameTest, WriterFillsTheMessageInOrder)
{
  struct Case
  {
    std::vector<int> sizes;
    int used;
    std::vector<int> received;
    bool warning;
  };
  for(const Case& c : {
        Case{{}, 26, {}, false},                       // header and end marker
        Case{{24, 34}, 98, {24, 34}, false},           // the end marker still fits
        Case{{24, 34, 34}, 98, {24, 34}, false},       // the third would need 132 bits: dropped
        Case{{24, 34, 34, 5}, 98, {24, 34}, false},    // and nothing after it is sent
        Case{{94}, 120, {94}, false},                  // exactly full: no end marker
        Case{{95, 10}, 43, {10}, true},                // too long ever: skipped, the rest sent
        Case{{1, 1, 1}, 19 + 3 * 8 + 7, {1, 1, 1}, false},
      })
  {
    SCOPED_TRACE(::testing::PrintToString(c.sizes));
    std::vector<BitField*> chunks;
    for(int size : c.sizes)
      chunks.push_back(chunk(size));
    int used = 0;
    std::string text;
    const std::string output = write(chunks, used, text);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(text.size(), 20u);
    EXPECT_EQ(output.find("WARNING: Message skipped. Too long to be sent!") != std::string::npos, c.warning)
      << output;

    BitFieldPool received;
    std::string readOutput;
    ASSERT_TRUE(read(text, received, readOutput)) << readOutput;
    EXPECT_EQ(sender, 5);
    EXPECT_NEAR(position.x, 1.0, 31.0 / 256.0);
    EXPECT_NEAR(position.y, -2.0, 21.0 / 256.0);
    ASSERT_EQ(received.size(), c.received.size());
    std::size_t next = 0;
    for(std::size_t i = 0; i < received.size(); ++i)
    {
      while(chunks[next]->size() != c.received[i])
        ++next;
      EXPECT_TRUE(sameBits(received[i], *chunks[next++])) << "chunk " << i;
    }
  }
}

TEST_F(TeamComFrameTest, ReaderChecksSenderAndSide)
{
  for(int number = 0; number < 16; ++number)
  {
    SCOPED_TRACE(number);
    int used = 0;
    std::string text;
    write({chunk(10)}, used, text, number);
    BitFieldPool received;
    std::string output;
    EXPECT_EQ(read(text, received, output), number <= 11);
    EXPECT_EQ(received.size(), number <= 11 ? 1u : 0u);
  }

  // A message of the left team heard by the right team.
  int used = 0;
  std::string text;
  write({chunk(10)}, used, text);
  BitFieldPool received;
  std::string output;
  sender = -1;
  EXPECT_FALSE(read(text, received, output, false));
  EXPECT_EQ(sender, -1);
  EXPECT_TRUE(received.empty());
}

TEST_F(TeamComFrameTest, RejectedLengthsKeepTheChunksReadBeforeThem)
{
  // A chunk of an earlier message in the same list stays.
  BitFieldPool received;
  received.emplace_back(3);

  // A 10-bit chunk, then a length beyond the largest chunk.
  std::string output;
  EXPECT_FALSE(read(rawMessage({{7, 10}, {10, 0}, {7, 100}}), received, output));
  EXPECT_NE(output.find("[TeamComFrame] wrong length l=100 (max 94)\n"), std::string::npos) << output;
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].size(), 3);
  EXPECT_EQ(received[1].size(), 10);

  // A 50-bit chunk, then 60 bits where only 37 are left.
  EXPECT_FALSE(read(rawMessage({{7, 50}, {25, 0}, {25, 0}, {7, 60}}), received, output));
  EXPECT_NE(output.find("wrong length l=60 (max 37)"), std::string::npos) << output;
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[2].size(), 50);

  // 37 bits fit exactly; nothing after them.
  EXPECT_TRUE(read(rawMessage({{7, 50}, {25, 0}, {25, 0}, {7, 37}}), received, output)) << output;
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[3].size(), 50);
  EXPECT_EQ(received[4].size(), 37);

  // Fewer than 7 bits left after a chunk: the reader stops without a length.
  EXPECT_TRUE(read(rawMessage({{7, 90}}), received, output)) << output;
  EXPECT_EQ(received.back().size(), 90);
}
