// The say transport in-process: decoding heard texts into chunks and a
// reception summary, and speaking in turn by player number.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Common.h"
#include "modules/simulation/representations/SayMessage.h"
#include "modules/teamcom/TeamComSend.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "support/ModuleHarness.h"
#include "TeamComMessages.h"
#include "TeamComFeed.h"

using testsupport::ModuleHarness;

namespace
{
const char* const receiverConfiguration = "[main]\n"
                                          "TeamComRecv TeamComInfo\n"
                                          "TeamComRecv TeamComDataIn\n";

const char* const senderConfiguration = "[main]\n"
                                        "TeamComSend SayMessage\n";

// A valid text from `sender` (left side) claiming `position`, with one 10-bit chunk.
std::string textFrom(int sender, const Vector2<>& position = Vector2<>())
{
  const BitField chunk(10);
  return sayText(sender, true, position, {&chunk});
}

class Transport : public ::testing::Test
{
protected:
  void startReceiver() { start<HearMessage>(receiverConfiguration); }
  void startSender() { start<TeamComInfo, TeamComDataOut>(senderConfiguration); }

  template <class... Fed>
  void start(const char* configuration)
  {
    harness.reset(); // one controller at a time
    harness = std::make_unique<ModuleHarness>(configuration);
    feedTeamCom<FieldDimensions, FrameInfo, PlayerInfo, RobotPose, Fed...>(*harness);
    harness->enableLog(true);
    output = ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  }

  // One cycle at `timeMs`; returns what the modules logged.
  std::string cycle(int timeMs)
  {
    setTime(*harness, timeMs);
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  // One cycle of the sender in which it hears `sender` (-1: nobody); true when it speaks.
  bool speaksAt(int timeMs, int sender = -1)
  {
    harness->fed<TeamComInfo>().received = sender >= 0;
    harness->fed<TeamComInfo>().sender = sender;
    cycle(timeMs);
    return harness->get<SayMessage>()->active;
  }

  std::unique_ptr<ModuleHarness> harness;
  std::string output;
};
} // namespace

TEST_F(Transport, ReceiverAcceptsOnlyWellFormedTeamMessages)
{
  startReceiver();
  const std::string valid = textFrom(3);
  harness->fed<HearMessage>().messages = {heardText(valid.substr(0, 19)), heardText(valid + "a")};
  output += cycle(20);
  EXPECT_NE(output.find("[TeamComRecv] max message size: 120\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("invalid message"), std::string::npos) << output;
  EXPECT_FALSE(harness->get<TeamComInfo>()->received);

  struct Case
  {
    std::string text;
    const char* why;
  };
  std::string dotted = valid;
  dotted[9] = '.';
  std::string spaced = valid;
  spaced[0] = ' ';
  for(const Case& c : {Case{dotted, "a dot"}, Case{spaced, "a space"}, Case{textFrom(12), "sender 12"},
                       Case{textFrom(15), "sender 15"},
                       Case{sayText(3, false, Vector2<>(), {}), "the other side's flag"}})
  {
    SCOPED_TRACE(c.why);
    harness->fed<HearMessage>().messages = {heardText(c.text)};
    const std::string log = cycle(40);
    EXPECT_NE(log.find("[TeamComRecv] invalid message\n"), std::string::npos) << log;
    EXPECT_FALSE(harness->get<TeamComInfo>()->received);
    EXPECT_TRUE(harness->get<TeamComDataIn>()->chunks.empty());
  }

  // A valid one among them still counts; its text is logged.
  harness->fed<HearMessage>().messages = {heardText(dotted), heardText(valid)};
  const std::string log = cycle(60);
  EXPECT_NE(log.find("[TeamComRecv] " + valid + "\n"), std::string::npos) << log;
  EXPECT_TRUE(harness->get<TeamComInfo>()->received);
  EXPECT_EQ(harness->get<TeamComInfo>()->sender, 3);
  EXPECT_EQ(harness->get<TeamComDataIn>()->chunks.size(), 1u);

  // The right team hears the left team's messages as invalid.
  harness->fed<PlayerInfo>().teamInt = 1;
  harness->fed<HearMessage>().messages = {heardText(valid)};
  EXPECT_NE(cycle(80).find("invalid message"), std::string::npos);
  EXPECT_FALSE(harness->get<TeamComInfo>()->received);
  EXPECT_EQ(harness->get<TeamComInfo>()->sender, 3); // kept from the last accepted message
}

TEST_F(Transport, MessagesOfOneCycleKeepTheirOrder)
{
  startReceiver();
  BitField first(5), second(6), third(7);
  harness->fed<HearMessage>().messages = {heardText(sayText(3, true, Vector2<>(1.0, 1.0), {&first})),
                                          heardText(sayText(4, true, Vector2<>(3.0, 0.0), {&second, &third}))};
  cycle(20);
  const TeamComInfo& info = *harness->get<TeamComInfo>();
  const TeamComDataIn& data = *harness->get<TeamComDataIn>();
  ASSERT_EQ(data.chunks.size(), 3u);
  EXPECT_EQ(data.chunks[0]->size(), 5);
  EXPECT_EQ(data.chunks[1]->size(), 6);
  EXPECT_EQ(data.chunks[2]->size(), 7);
  EXPECT_TRUE(info.received);
  EXPECT_EQ(info.sender, 4);
  EXPECT_NEAR(info.senderPosition.x, 3.0, 0.13);
  EXPECT_NEAR(info.senderPosition.y, 0.0, 0.09);

  // The next cycle starts empty.
  harness->fed<HearMessage>().messages.clear();
  cycle(40);
  EXPECT_FALSE(harness->get<TeamComInfo>()->received);
  EXPECT_TRUE(harness->get<TeamComDataIn>()->chunks.empty());
  EXPECT_EQ(harness->get<TeamComInfo>()->sender, 4);
}

TEST_F(Transport, PlausibilityErrorIsTheDistanceFromTheHeardDirection)
{
  startReceiver();
  // Sender 4 claims (3, 0), which decodes to its cell centre P.
  const std::string text = textFrom(4, Vector2<>(3.0, 0.0));
  const Vector2<> p(76.5 / 128.0 * 31.0 - 15.5, 64.5 / 128.0 * 21.0 - 10.5);
  struct Case
  {
    Pose2D listener;
    double direction; // rad, the field bearing the server reports
    double error;     // m
  };
  for(const Case& c : {Case{Pose2D(), 0.0, p.y}, Case{Pose2D(), pi_2, p.x}, Case{Pose2D(), -pi_2, p.x},
                       Case{Pose2D(), pi, p.y}, Case{Pose2D(), -pi, -p.y},
                       // The server's bearing does not depend on where the listener faces: facing +y
                       // or backwards, the speaker at +x is still heard at 0 and the claim is plausible.
                       Case{Pose2D(pi_2), 0.0, p.y}, Case{Pose2D(pi), 0.0, p.y},
                       // Facing +y and taking the bearing as relative to the heading (-90 deg)
                       // puts the claim a whole distance off the heard line.
                       Case{Pose2D(pi_2), -pi_2, p.x},
                       // From (3, -4) the speaker lies almost straight along +y.
                       Case{Pose2D(-pi_2, 3.0, -4.0), pi_2, p.x - 3.0}})
  {
    SCOPED_TRACE(c.direction);
    harness->fed<RobotPose>().pose = c.listener;
    harness->fed<HearMessage>().messages = {heardText(text, c.direction)};
    cycle(20); // RobotPose is read as the previous cycle left it
    cycle(40);
    const TeamComInfo& info = *harness->get<TeamComInfo>();
    ASSERT_TRUE(info.received);
    EXPECT_NEAR(info.error, c.error, 1e-6);
  }
}

TEST_F(Transport, RejectedMessageKeepsTheChunksReadBeforeItsWrongLength)
{
  startReceiver();
  // A message whose second length runs past the end of the message, after a
  // first chunk that the reader has already taken.
  BitField chunk(40);
  const std::string good = textFrom(3, Vector2<>(-1.0, -1.0));
  const std::string bad = sayText(5, true, Vector2<>(2.0, 2.0), {&chunk});
  // Turn the end marker after the 40-bit chunk into a length of 50.
  DecodedMessage check = decodeSayText(bad);
  ASSERT_TRUE(check.valid);
  SayCodec codec;
  ASSERT_TRUE(codec.decode(bad));
  BitField message(120);
  codec.read(message);
  message.setBits(19 + 7 + 40, 7, 50);
  codec.reset();
  codec.write(message);
  std::string broken;
  codec.encode(broken);

  harness->fed<HearMessage>().messages = {heardText(good), heardText(broken)};
  const std::string log = cycle(20);
  EXPECT_NE(log.find("[TeamComRecv] wrong length l=50 (max 47)\n[TeamComRecv] invalid message\n"), std::string::npos)
    << log;
  const TeamComInfo& info = *harness->get<TeamComInfo>();
  EXPECT_TRUE(info.received);
  EXPECT_EQ(info.sender, 3);
  // The rejected message's claim has replaced the position and error.
  EXPECT_NEAR(info.senderPosition.x, 2.0, 0.13);
  const TeamComDataIn& data = *harness->get<TeamComDataIn>();
  // The chunk read before the wrong length stays, after the good message's.
  ASSERT_EQ(data.chunks.size(), 2u);
  EXPECT_EQ(data.chunks[0]->size(), 10);
  EXPECT_EQ(data.chunks[1]->size(), 40);
}

TEST_F(Transport, SpeaksOnlyAfterThreeSecondsOfSilence)
{
  startSender();
  harness->fed<PlayerInfo>().unum = 6;
  harness->fed<RobotPose>().pose = Pose2D(0.5, -3.0, 2.0);
  auto ball = ballChunk(Vector2<>(1.0, -2.0), 0.5);
  auto muxed = onChannel(*ball);
  harness->fed<TeamComDataOut>().chunks = {muxed.get()};

  const std::string first = cycle(2980); // init runs before the first execute
  EXPECT_NE(first.find("[TeamComSend] max message size: 120\n"), std::string::npos) << first;
  EXPECT_FALSE(harness->get<SayMessage>()->active);
  EXPECT_FALSE(speaksAt(3000));
  const std::string log = cycle(3020);
  EXPECT_NE(log.find("[TeamComSend] sending message\n"), std::string::npos) << log;
  const SayMessage& say = *harness->get<SayMessage>();
  ASSERT_TRUE(say.active);
  const DecodedMessage message = decodeSayText(say.message);
  ASSERT_TRUE(message.valid);
  EXPECT_EQ(message.sender, 6);
  EXPECT_TRUE(message.leftSide);
  EXPECT_NEAR(message.position.x, -3.0, 0.13);
  EXPECT_NEAR(message.position.y, 2.0, 0.09);
  ASSERT_EQ(message.chunks.size(), 1u);
  const BallReport report = readBallChunk(message.chunks[0], 1);
  EXPECT_EQ(report.confidence, 0.5);

  // Hearing nobody, it goes on speaking every cycle.
  EXPECT_TRUE(speaksAt(3040));
  EXPECT_TRUE(speaksAt(3060));
}

TEST_F(Transport, PlayersSpeakInTurn)
{
  startSender();
  // Player 2 speaks in the cycle in which it hears 1, then waits.
  harness->fed<PlayerInfo>().unum = 2;
  EXPECT_TRUE(speaksAt(4000));
  EXPECT_TRUE(speaksAt(4020, 1));
  EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), 1);
  EXPECT_FALSE(speaksAt(4040));
  EXPECT_FALSE(speaksAt(4060, 3));
  EXPECT_FALSE(speaksAt(7020));
  EXPECT_TRUE(speaksAt(7040)); // 1 silent for more than 3 s
}

TEST_F(Transport, PredecessorIsTheNearestLowerNumberHeard)
{
  startSender();
  harness->fed<PlayerInfo>().unum = 5;
  speaksAt(10000, 4);
  speaksAt(11000, 3);
  EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), 4);
  speaksAt(13900, 3); // 4 last heard 3.9 s ago
  EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), 3);
  speaksAt(14000, 7);
  EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), 3);
  speaksAt(20000, 5); // only itself left
  EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), 5);

  // Player 1's predecessor wraps round to the highest number heard.
  startSender();
  harness->fed<PlayerInfo>().unum = 1;
  speaksAt(10000, 2);
  speaksAt(10020, 3);
  EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), 3);
}

TEST_F(Transport, AfterAGapPlayersSpeakInSevenCyclesOfEight)
{
  // Player 1 after 3 (11 down to 4 silent), and a robot that hears only
  // itself: after hearing its predecessor it speaks at once in about seven
  // cycles of eight, otherwise in a later cycle.
  for(int own : {1, 9})
  {
    SCOPED_TRACE(own);
    startSender();
    harness->fed<PlayerInfo>().unum = own;
    const int predecessor = own == 1 ? 3 : 9;
    int atOnce = 0;
    const int trials = 800;
    for(int trial = 0; trial < trials; ++trial)
    {
      const int t = 10000 + trial * 200;
      if(speaksAt(t, predecessor))
        ++atOnce;
      else
      {
        int waited = 1;
        while(!speaksAt(t + 20 * waited))
          ASSERT_LT(++waited, 9); // (1/8)^9: never in practice
      }
      EXPECT_EQ(harness->module<TeamComSend>()->getPredecessor(), predecessor);
    }
    EXPECT_GT(atOnce, trials * 0.8);
    EXPECT_LT(atOnce, trials * 0.95);
  }
}

TEST_F(Transport, NoTurnWithoutAPlayerNumber)
{
  // Own number 0 (not yet known) or beyond 11: hearing anyone, sender 0
  // included, ends the cycle, and the robot never speaks.
  for(int own : {0, 12, 15, -1})
  {
    SCOPED_TRACE(own);
    startSender();
    harness->fed<PlayerInfo>().unum = own;
    for(int sender : {0, 11, 5, -1, 0})
      EXPECT_FALSE(speaksAt(5000 + 20 * sender, sender));
    EXPECT_FALSE(speaksAt(60000));

    // Once the number is known the robot speaks.
    harness->fed<PlayerInfo>().unum = 1;
    EXPECT_TRUE(speaksAt(64000));
  }
}
