// Heard texts come from every player on the field, opponents included: a
// bounded fuzz test of the codec, the frame reader and the whole receiving
// chain with random and hostile texts. Nothing may crash, hang or read or
// write outside its buffers (the sanitizer build checks the latter), and
// nothing out of range may reach the team representations.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/simulation/representations/SayMessage.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/PositionBitField.h"
#include "modules/teamcom/SayCodec.h"
#include "modules/teamcom/TeamComFrame.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "TeamComMessages.h"
#include "TeamComFeed.h"

using testsupport::ModuleHarness;

namespace
{
const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_-";

// A text of one of several kinds: any bytes, alphabet only, or a message
// that passes the header (random sender, mostly the own side) followed by
// plausible or random chunk lengths and random payloads. Half of the latter
// claim to be at `listener`, so that the plausibility check lets them pass.
std::string randomText(std::mt19937& random, const Vector2<>& listener = Vector2<>())
{
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> digit(0, 63);
  switch(kind(random))
  {
    case 0:
    {
      std::string text(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 24)(random)), ' ');
      for(char& c : text)
        c = static_cast<char>(byte(random));
      return text;
    }
    case 1:
    {
      std::string text(20, 'a');
      for(char& c : text)
        c = static_cast<char>(random() % 4 == 0 ? byte(random) : alphabet[static_cast<std::size_t>(digit(random))]);
      return text;
    }
    case 2:
    {
      std::string text(20, 'a');
      for(char& c : text)
        c = alphabet[static_cast<std::size_t>(digit(random))];
      return text;
    }
    default:
    {
      // Header, then chunks of the sizes belief sharing uses or any size.
      BitField message(120);
      for(int i = 0; i < 120; ++i)
        message.setBit(i, (random() & 1) != 0);
      message.setBits(0, 4, static_cast<unsigned>(random() % 16));
      message.setBit(4, random() % 8 != 0);
      if(random() % 2 == 0)
      {
        message.setBits(5, 7, PositionBitField::encodeCoordinate(listener.x, 15.0, 7));
        message.setBits(12, 7, PositionBitField::encodeCoordinate(listener.y, 10.0, 7));
      }
      int at = 19;
      while(at + 7 <= 120)
      {
        const int choice = static_cast<int>(random() % 6);
        const int length = choice == 0 ? 24 : choice == 1 ? 34 : choice == 2 ? 0 : static_cast<int>(random() % 128);
        message.setBits(at, 7, static_cast<unsigned>(length));
        at += 7 + length;
        if(length == 0)
          break;
      }
      SayCodec codec;
      codec.reset();
      codec.write(message);
      std::string text;
      codec.encode(text);
      return text;
    }
  }
}
} // namespace

TEST(TeamComFuzz, FrameReaderStaysInsideTheMessage)
{
  ModuleHarness harness("[main]\n"); // a log process for the reader's log
  harness.enableLog(false);
  Log log("TeamComFuzz");
  FieldDimensions field;
  testsupport::setPlayingField(field);
  SayCodec codec;
  const TeamComFrame frame(codec.capacity());
  std::mt19937 random(2024);
  int accepted = 0, withChunks = 0;
  BitFieldPool chunks;
  chunks.emplace_back(5); // from an earlier message
  for(int trial = 0; trial < 30000; ++trial)
  {
    const std::string text = randomText(random);
    if(!codec.decode(text))
      continue;
    int sender = -1;
    Vector2<> position;
    if(!frame.readHeader(codec, field, true, sender, position))
      continue;
    ASSERT_GE(sender, 0);
    ASSERT_LE(sender, 11);
    ASSERT_LE(std::abs(position.x), 15.5);
    ASSERT_LE(std::abs(position.y), 10.5);
    const std::size_t before = chunks.size();
    // A rejected message keeps the whole chunks read before its bad length.
    const bool read = frame.readChunks(codec, chunks, log);
    accepted += read;
    int used = 19;
    for(std::size_t i = before; i < chunks.size(); ++i)
    {
      ASSERT_GE(chunks[i].size(), 1);
      ASSERT_LE(chunks[i].size(), 94);
      used += 7 + chunks[i].size();
    }
    ASSERT_LE(used, 120) << text;
    ASSERT_LE(codec.position(), 120);
    if(read && chunks.size() > before)
      ++withChunks;
    chunks.resize(1);
  }
  // The structured texts reach every path.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(withChunks, 500);
}

TEST(TeamComFuzz, ReceivingChainKeepsItsRepresentationsInRange)
{
  const std::string configuration =
    "[main]\n" + testsupport::teamComReceiveModules + testsupport::teamComSendModules;
  // Own numbers include ones the turn rules cannot handle (0 and beyond 11).
  for(int own : {0, 3, 11, 12})
  {
    SCOPED_TRACE(own);
    ModuleHarness harness(configuration);
    feedChainInputs(harness);
    harness.set<PlayerRole>();
    harness.fed<PlayerInfo>().unum = own;
    harness.fed<PlayerRole>().goalieNumber = 1;
    harness.fed<LocalRobotPose>().pose = Pose2D(0.4, 1.0, -1.0);
    harness.fed<LocalBallPos>().confidence = 0.5;
    harness.fed<LocalBallPos>().relativePos = Vector2<>(1.0, 0.0);
    harness.fed<LocalOtherRobots>().opponents = {robotRecord(4, Pose2D(0.0, 3.0, 3.0), 0.7)};
    ASSERT_TRUE(harness.init());
    std::mt19937 random(static_cast<unsigned>(own) + 7);
    int cyclesWithReports = 0;
    for(int cycle = 0; cycle < 1500; ++cycle)
    {
      setTime(harness, 2000 + 20 * cycle);
      harness.fed<HearMessage>().messages.clear();
      const int count = static_cast<int>(random() % 5);
      for(int k = 0; k < count; ++k)
        harness.fed<HearMessage>().messages.push_back(
          heardText(randomText(random, harness.fed<LocalRobotPose>().pose.translation), (random() % 628) / 100.0 - 3.14));
      harness.runCycles(1);

      for(const OtherRobotsData::Robot& robot : harness.get<TeamOtherRobots>()->teammates)
      {
        ASSERT_GE(robot.unum, 1);
        ASSERT_LE(robot.unum, 11);
        ASSERT_TRUE(std::isfinite(robot.confidence));
      }
      for(const OtherRobotsData::Robot& robot : harness.get<TeamOtherRobots>()->opponents)
      {
        ASSERT_GE(robot.unum, 1);
        ASSERT_LE(robot.unum, 11);
      }
      if(!harness.get<TeamOtherRobots>()->teammates.empty() || !harness.get<TeamOtherRobots>()->opponents.empty())
        ++cyclesWithReports;
      const OtherRobots& robots = *harness.get<OtherRobots>();
      ASSERT_LE(robots.teammates.size() + robots.opponents.size(), 23u);
      const TeamBallPos& ball = *harness.get<TeamBallPos>();
      ASSERT_LE(std::abs(ball.absPos.x), 15.5);
      ASSERT_LE(std::abs(ball.absPos.y), 10.5);
      ASSERT_LE(ball.confidence, 15.5);
      ASSERT_EQ(harness.get<ReceivedBallPos>()->timeReceived[0], -1);
      const SayMessage& say = *harness.get<SayMessage>();
      if(say.active)
      {
        ASSERT_EQ(say.message.size(), 20u);
        ASSERT_EQ(say.message.find_first_not_of(alphabet), std::string::npos);
      }
      ASSERT_FALSE(say.active && (own < 1 || own > 11));
    }
    // Random reports got through to the team lists.
    EXPECT_GT(cyclesWithReports, 100);
  }
}
