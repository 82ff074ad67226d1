// Channel multiplexing: the channel id in front of every outgoing chunk, and
// incoming chunks sorted back into their channels without it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modules/teamcom/BitField.h"
#include "modules/teamcom/representations/TC_BeliefShareIn.h"
#include "modules/teamcom/representations/TC_FormationIn.h"
#include "modules/teamcom/representations/TC_BeliefShareOut.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
// The demultiplexer is listed once for each incoming channel, so both of its outputs are tested in
// one harness.
const char* const configuration = "[main]\n"
                                  "TeamComMux TeamComDataOut\n"
                                  "TeamComDemux TC_BeliefShareIn\n"
                                  "TeamComDemux TC_FormationIn\n";

// Sets the bits where i * seed + 1 is divisible by 3: seed 5 sets bits 1, 4, 7 and so on, seed 7
// sets bits 2, 5, 8. Bit 0 stays clear for every seed, because 1 is not divisible by 3.
std::unique_ptr<BitField> pattern(int size, int seed)
{
  auto field = std::make_unique<BitField>(size);
  for(int i = 0; i < size; ++i)
    field->setBit(i, (i * seed + 1) % 3 == 0);
  return field;
}

// Whether `a` from bit `from` on equals all of `b`.
bool sameBits(const BitField& a, int from, const BitField& b)
{
  // Comparing the sizes first keeps the loop inside both fields.
  if(a.size() - from != b.size())
    return false;
  for(int i = 0; i < b.size(); ++i)
    if(a.getBit(from + i) != b.getBit(i))
      return false;
  return true;
}
} // namespace

TEST(TeamComMux, ChunksTravelWithTheirChannelId)
{
  ModuleHarness harness(configuration);
  harness.setDefaults<TeamComInfo, TC_BeliefShareOut, TeamComDataIn>();
  ASSERT_TRUE(harness.init());

  // Nothing to send.
  harness.runCycles(1);
  EXPECT_TRUE(harness.get<TeamComDataOut>()->chunks.empty());

  // A 23-bit ball chunk leaves as 24 bits with bit 0 clear.
  auto ball = pattern(23, 5);
  auto robot = pattern(33, 7);
  // The channel holds plain pointers, so the test has to keep both chunks alive while the cycles
  // run.
  harness.fed<TC_BeliefShareOut>().chunks = {ball.get(), robot.get()};
  harness.runCycles(1);
  const std::vector<BitField*>& out = harness.get<TeamComDataOut>()->chunks;
  // The order of the channel is kept, and each chunk grows by exactly the one id bit: 23 to 24 and
  // 33 to 34.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->size(), 24);
  EXPECT_FALSE(out[0]->getBit(0));
  EXPECT_TRUE(sameBits(*out[0], 1, *ball));
  EXPECT_EQ(out[1]->size(), 34);
  EXPECT_FALSE(out[1]->getBit(0));
  EXPECT_TRUE(sameBits(*out[1], 1, *robot));

  // The chunks are rebuilt every cycle from what the channel holds then.
  harness.fed<TC_BeliefShareOut>().chunks = {robot.get()};
  harness.runCycles(1);
  // Had the new chunk been appended to the old ones, there would be three here.
  ASSERT_EQ(harness.get<TeamComDataOut>()->chunks.size(), 1u);
  EXPECT_EQ(harness.get<TeamComDataOut>()->chunks[0]->size(), 34);
}

TEST(TeamComMux, ReceivedChunksAreSortedByChannel)
{
  ModuleHarness harness(configuration);
  harness.setDefaults<TeamComInfo, TC_BeliefShareOut, TeamComDataIn>();
  ASSERT_TRUE(harness.init());

  // Owns the bits for the whole test. The sorted chunks are views, so these fields must outlive
  // every check on them.
  std::vector<std::unique_ptr<BitField>> received;
  // Sizes run from 10 to 15, so a chunk in the wrong place already fails the size comparison.
  for(int k = 0; k < 6; ++k)
    received.push_back(pattern(10 + k, k + 2));
  // Bit 0 is the channel id: chunks 1 and 3 go to the formation channel, the others with a clear
  // bit to belief sharing.
  received[1]->setBit(0, true);
  received[3]->setBit(0, true);
  received.push_back(std::make_unique<BitField>(1)); // channel 0 with nothing in it
  received.push_back(std::make_unique<BitField>(0)); // too short for a channel id
  received[0]->setBit(0, false);
  received[2]->setBit(0, false);
  received[4]->setBit(0, false);
  received[5]->setBit(0, false);
  for(const auto& chunk : received)
    harness.fed<TeamComDataIn>().chunks.push_back(chunk.get());
  harness.runCycles(1);

  const std::vector<BitField*>& beliefs = harness.get<TC_BeliefShareIn>()->chunks;
  const std::vector<BitField*>& formation = harness.get<TC_FormationIn>()->chunks;
  // Of the eight chunks fed, 0, 2, 4, 5 and the 1-bit chunk 6 arrive here and two in the other
  // channel; the empty chunk 7 reaches neither.
  ASSERT_EQ(beliefs.size(), 5u);
  ASSERT_EQ(formation.size(), 2u);
  int next = 0;
  for(int k : {0, 2, 4, 5, 6})
  {
    EXPECT_TRUE(beliefs[static_cast<std::size_t>(next)]->isView());
    // The index advances only in this second check, after both have looked at the same view. The
    // comparison starts at bit 1 of the received chunk, as the view leaves out the id.
    EXPECT_TRUE(sameBits(*received[static_cast<std::size_t>(k)], 1, *beliefs[static_cast<std::size_t>(next++)]))
      << "chunk " << k;
  }
  // The 1-bit chunk is delivered with 1 - 1 = 0 bits rather than dropped.
  EXPECT_EQ(beliefs[4]->size(), 0);
  EXPECT_TRUE(sameBits(*received[1], 1, *formation[0]));
  EXPECT_TRUE(sameBits(*received[3], 1, *formation[1]));

  // A cycle without input must empty both channels, or old chunks would be handled again.
  harness.fed<TeamComDataIn>().chunks.clear();
  harness.runCycles(1);
  EXPECT_TRUE(harness.get<TC_BeliefShareIn>()->chunks.empty());
  EXPECT_TRUE(harness.get<TC_FormationIn>()->chunks.empty());
}
