/*
 * Checks how the parser's representations are written out and read back, both as labelled text and
 * as binary data. The text test fixes labels, order and defaults, and shows which members are left
 * out. The binary tests send filled objects through a buffer and compare the copy, using
 * binaryCopy for a fresh target and a reused object for the map test. Both paths demand that
 * reading consumes exactly the bytes written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Streams.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/FlagPercept.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "modules/simulation/representations/ServerMessage.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"
#include "support/RoundTrip.h"

// The parser's representations travel member-wise, lists and maps included,
// so transfers between processes and programs carry what they hold.

using testsupport::toText;

namespace
{
// Writes the source into a buffer and reads it into a default-constructed object, so a member that
// does not travel shows up with its default. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value.
template <class T> T binaryCopy(T& source)
{
  // 65536 bytes, far more than the small objects in these tests need.
  std::vector<char> buffer(1 << 16);
  const int written = source.writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
  EXPECT_GT(written, 0);
  T copy;
  // Reading must use up exactly what was written. A member handled on only one of the two sides
  // would shift this count.
  EXPECT_EQ(copy.readFromBufferChecked(buffer.data(), written), written);
  return copy;
}
} // namespace

TEST(ParserRepresentations, TextLabels)
{
  PlayerInfo playerInfo;
  playerInfo.teamname = "Ours";
  // The value 77 occurs in none of the other members, so its absence from the text shows that this
  // member is skipped.
  playerInfo.teamNumber = 77; // not serialised
  const std::string text = toText(playerInfo);
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(text.rfind("[isValid] false [unum] 0 [teamInt] 2 [teamname] Ours [unumMapping[0]] 0 [unumMapping[1]] 1 ", 0),
            0u)
    << text;
  EXPECT_NE(text.find("[unumMapping[11]] 11 [penalized] false "), std::string::npos) << text;
  EXPECT_EQ(text.find("77"), std::string::npos);

  Gamestate gamestate;
  gamestate.ownKickOffTime = 1234; // not serialised
  // The whole text is compared, so an extra label for the kick-off time would fail. The default
  // play mode 17 is noPlayMode, one past the server's modes 0 to 16.
  EXPECT_EQ(toText(gamestate), "[playmodeInt] 17 [gametime] 0.000000 [gameControllerRunning] false "
                               "[firstHalf] false [scoreOwn] 0 [scoreOpp] 0 ");

  FSRData fsr;
  EXPECT_EQ(toText(fsr), "[LFL] 0.000000 [LFR] 0.000000 [LBL] 0.000000 [LBR] 0.000000 "
                         "[RFL] 0.000000 [RFR] 0.000000 [RBL] 0.000000 [RBR] 0.000000 ");

  GoalPercept goals;
  goals.polarPosts[1] = PolarObservation{1.f, 2.f, 3.f}; // not serialised
  // Only pos appears, written as its element count of 0; the entry put into polarPosts leaves no
  // trace.
  EXPECT_EQ(toText(goals), "[pos] 0 ");
}

// Members get values that differ from their defaults where a loss would otherwise go unnoticed.
// Between them the types cover strings, a map, lists of structures, an enum and nested structures.
TEST(ParserRepresentations, BinaryRoundTrip)
{
  ServerMessage serverMessage;
  serverMessage.message = "(time (now 1))(GS)";
  serverMessage.teamname = "Ours";
  serverMessage.unum = 4;
  const ServerMessage serverMessageCopy = binaryCopy(serverMessage);
  EXPECT_EQ(serverMessageCopy.message, serverMessage.message);
  EXPECT_EQ(serverMessageCopy.teamname, "Ours");
  EXPECT_EQ(serverMessageCopy.unum, 4);

  FlagPercept flags;
  // The ids 0 and 3 leave a gap, so the keys themselves have to travel; numbering the entries by
  // position would fail.
  flags.flags[0] = PolarObservation{10.f, 20.f, -5.f};
  flags.flags[3] = PolarObservation{1.f, 2.f, 3.f};
  const FlagPercept flagsCopy = binaryCopy(flags);
  ASSERT_EQ(flagsCopy.flags.size(), 2u);
  EXPECT_EQ(flagsCopy.flags.at(0).horizontalAngle, 20.f);
  EXPECT_EQ(flagsCopy.flags.at(3).verticalAngle, 3.f);

  HearMessage hear;
  hear.messages.push_back(HearMessage::Message());
  hear.messages[0].text = "averylongmessage20ch";
  hear.messages[0].direction = -1.5f;
  hear.messages[0].self = true;
  const HearMessage hearCopy = binaryCopy(hear);
  ASSERT_EQ(hearCopy.messages.size(), 1u);
  EXPECT_EQ(hearCopy.messages[0].text, "averylongmessage20ch");
  EXPECT_EQ(hearCopy.messages[0].direction, -1.5f);
  EXPECT_TRUE(hearCopy.messages[0].self);

  RobotPartPercept parts;
  // Only one of the two lists is filled. The check that teammates is empty would reveal lists that
  // were swapped or merged.
  parts.opponents.push_back(RobotPartPercept::Part{7, RobotPartPercept::Part::leftFoot, 1.f, 2.f, 3.f});
  const RobotPartPercept partsCopy = binaryCopy(parts);
  ASSERT_EQ(partsCopy.opponents.size(), 1u);
  EXPECT_EQ(partsCopy.opponents[0].playerId, 7);
  EXPECT_EQ(partsCopy.opponents[0].kind, RobotPartPercept::Part::leftFoot);
  EXPECT_TRUE(partsCopy.teammates.empty());

  SimSparkLinePercept lines;
  lines.lines.push_back(SimSparkLinePercept::Line{PolarObservation{4.f, -10.f, -30.f}, PolarObservation{6.f, 25.f, -28.f}});
  const SimSparkLinePercept linesCopy = binaryCopy(lines);
  ASSERT_EQ(linesCopy.lines.size(), 1u);
  // Reads a value from the second nested structure, which is right only if the first was read in
  // full.
  EXPECT_EQ(linesCopy.lines[0].end.horizontalAngle, 25.f);
}

// A copy read into a map that already holds entries (every cycle of a
// transfer) holds exactly the entries read: earlier keys are gone, values are
// the new ones, and more entries than before are read whole.
TEST(ParserRepresentations, MapReadReplacesEarlierEntries)
{
  // Declared outside the loop on purpose: each read meets the entries left by the one before.
  FlagPercept destination;
  std::vector<char> buffer(1 << 12);
  // The sizes go 3, 1, 0, 2, 10, 1, so the map shrinks, empties and grows again. Key 3 also
  // returns with a new value, 6 after 4.
  const std::vector<std::vector<std::pair<int, float>>> sources = {
    {{0, 1.f}, {1, 2.f}, {2, 3.f}}, {{3, 4.f}}, {}, {{1, 5.f}, {3, 6.f}},
    {{0, 7.f}, {1, 8.f}, {2, 9.f}, {3, 10.f}, {4, 11.f}, {5, 12.f}, {6, 13.f}, {7, 14.f}, {8, 15.f}, {9, 16.f}},
    {{2, 17.f}}};
  for(const auto& entries : sources)
  {
    // The source is new in each round, so old entries can only come from the destination.
    FlagPercept source;
    for(const auto& [id, distance] : entries)
      source.flags[id] = PolarObservation{distance, 0.f, 0.f};
    const int written = source.writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
    ASSERT_GT(written, 0);
    ASSERT_EQ(destination.readFromBufferChecked(buffer.data(), written), written);
    // After {0, 1, 2} comes {3}: a read that merged would leave four entries here instead of one.
    ASSERT_EQ(destination.flags.size(), entries.size());
    for(const auto& [id, distance] : entries)
    {
      ASSERT_EQ(destination.flags.count(id), 1u) << id;
      EXPECT_EQ(destination.flags.at(id).distance, distance) << id;
    }
  }
}
