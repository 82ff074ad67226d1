// The UDP team-message transport in-process: the sender's datagrams caught on
// a loopback port, and datagrams sent to the receiver's port by a test peer.
// Every datagram goes to 127.0.0.1 on ports picked freely by the system.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "modules/teamcom/SPLTeamComRecv.h"
#include "modules/teamcom/SPLTeamComSend.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/teamcom/representations/ReceivedSPLMessages.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "support/ModuleHarness.h"
#include "SPLMessages.h"
#include "TeamComFeed.h"
#include "UdpPeer.h"

using testsupport::ModuleHarness;

namespace
{
class SPLSender : public ::testing::Test
{
protected:
  // The sender sends to the peer's port (configured as port + team number).
  void start(const std::string& extraModules = "", const std::string& extraConfig = "")
  {
    harness.reset();
    SPLTeamComSend::resetCycleCounter();
    harness = std::make_unique<ModuleHarness>("[main]\n" + extraModules + "SPLTeamComSend\n");
    feedTeamCom<FieldDimensions, FrameInfo, PlayerInfo, PlayerRole, Gamestate, LocalRobotPose, TeamComInfo,
                TeamComDataOut, BallPercept, GroundContactState, FallState, LocalBallPos, SkillRequest, JointData>(
      *harness);
    const int teamNumber = harness->fed<PlayerInfo>().teamNumber = 7;
    harness->writeFile("config/SPLTeamCom.cfg", "useMulticast=false\nbroadcastAddress=127.0.0.1\nport=" +
                                                  std::to_string(peer.port() - teamNumber) + "\n" + extraConfig);
    // The status broadcast, when it runs, stays on loopback and silent during the test.
    harness->writeFile("config/RCMModule.cfg", "useMulticast=false\nbroadcastAddress=127.0.0.1\nport=" +
                                                 std::to_string(peer.port()) + "\nintervalMilliseconds=100000\n");
    harness->enableLog(true);
    output = ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  }

  // Cycles 1..count at 20 ms each; returns what was logged.
  std::string cycles(int count)
  {
    return ModuleHarness::captureOutput([&] {
      for(int k = 0; k < count; ++k)
      {
        ++cycle;
        setTime(*harness, 20 * cycle);
        harness->runCycles(1);
      }
    });
  }

  UdpPeer peer;
  std::unique_ptr<ModuleHarness> harness;
  std::string output;
  int cycle = 0;
};
} // namespace

TEST_F(SPLSender, EverySixteenthCycleOneStandardMessage)
{
  start();
  harness->fed<PlayerInfo>().unum = 3;
  harness->fed<PlayerInfo>().unumMapping[3] = 13; // jersey
  harness->fed<LocalRobotPose>().pose = Pose2D(0.5, 1.5, -2.0);
  harness->fed<LocalRobotPose>().confidence = 0.456;
  harness->fed<LocalBallPos>().relativePos = Vector2<>(0.8, -0.1);
  harness->fed<LocalBallPos>().velocity = Vector2<>(0.25, 0.5);
  harness->fed<FallState>().fallen = true;
  harness->fed<PlayerRole>().roleInt = 1; // striker
  harness->fed<SkillRequest>().skill = SkillRequest::moveToPos;
  harness->fed<SkillRequest>().moveToRequest.target = Pose2D(Vector2<>(2.0, 3.0));

  cycles(9);
  harness->fed<BallPercept>().updated = true; // at 200 ms
  cycles(1);
  harness->fed<BallPercept>().updated = false;
  const std::string log = cycles(22);
  const auto datagrams = peer.collect(300);
  ASSERT_EQ(datagrams.size(), 2u);
  EXPECT_NE(log.find("[SPLTeamComSend] sending message\n"), std::string::npos);
  EXPECT_NE(log.find("[SPLTeamComSend] SPL standard message length: 80\n"), std::string::npos);

  // The first left in cycle 16 (320 ms).
  ASSERT_EQ(datagrams[0].size(), 80u); // no chunks: 8 data bytes
  const StandardMessage m = fromWire(datagrams[0]);
  EXPECT_EQ(std::string(m.header, 4), "SPL ");
  EXPECT_EQ(m.version, 6);
  EXPECT_EQ(m.playerNum, 13);
  EXPECT_EQ(m.teamNum, 7);
  EXPECT_EQ(m.fallen, 1);
  EXPECT_FLOAT_EQ(m.pose[0], 1500.f);
  EXPECT_FLOAT_EQ(m.pose[1], -2000.f);
  EXPECT_FLOAT_EQ(m.pose[2], 0.5f);
  EXPECT_FLOAT_EQ(m.walkingTo[0], 2000.f);
  EXPECT_FLOAT_EQ(m.walkingTo[1], 3000.f);
  EXPECT_FLOAT_EQ(m.shootingTo[0], 1500.f);
  EXPECT_FLOAT_EQ(m.shootingTo[1], -2000.f);
  EXPECT_FLOAT_EQ(m.ballAge, 120.f);
  EXPECT_FLOAT_EQ(m.ball[0], 800.f);
  EXPECT_FLOAT_EQ(m.ball[1], -100.f);
  EXPECT_FLOAT_EQ(m.ballVel[0], 250.f);
  EXPECT_FLOAT_EQ(m.ballVel[1], 500.f);
  for(int i = 0; i < 5; ++i)
    EXPECT_EQ(m.suggestion[i], -1);
  EXPECT_EQ(m.intention, 3);
  EXPECT_EQ(m.averageWalkSpeed, 150);
  EXPECT_EQ(m.maxKickDistance, 3000);
  EXPECT_EQ(m.currentPositionConfidence, 45);
  EXPECT_EQ(m.currentSideConfidence, 100);
  EXPECT_EQ(m.numOfDataBytes, 8);
  EXPECT_EQ(frameBytes(m), 8);
  // The frame header carries the own player number, not the jersey.
  EXPECT_EQ(dataBits(m, 32, 4), 3u);
  EXPECT_EQ(dataBits(m, 36, 1), 1u); // left side
  EXPECT_EQ(dataBits(m, 51, 13), 0u); // end mark
  EXPECT_EQ(datagrams[0][78], 0);
  EXPECT_EQ(datagrams[0][79], 0);

  EXPECT_FLOAT_EQ(fromWire(datagrams[1]).ballAge, 440.f); // cycle 32
}

TEST_F(SPLSender, TargetsFollowTheSkill)
{
  struct Case
  {
    int skill;
    float walkingX, shootingX;
  };
  // Own position x 1 m; move-to target x 2 m, kick target x 4 m.
  for(const Case& c : {Case{SkillRequest::none, 1000.f, 1000.f}, Case{SkillRequest::kick3, 1000.f, 4000.f},
                       Case{SkillRequest::kick4, 1000.f, 4000.f}, Case{SkillRequest::kick5, 1000.f, 1000.f}})
  {
    start();
    harness->fed<LocalRobotPose>().pose = Pose2D(0.0, 1.0, 0.0);
    harness->fed<SkillRequest>().skill = c.skill;
    harness->fed<SkillRequest>().moveToRequest.target = Pose2D(Vector2<>(2.0, 0.0));
    harness->fed<SkillRequest>().kickTarget = Pose2D(Vector2<>(4.0, 0.0));
    cycles(16);
    std::vector<unsigned char> datagram;
    ASSERT_TRUE(peer.receive(datagram)) << c.skill;
    const StandardMessage m = fromWire(datagram);
    EXPECT_FLOAT_EQ(m.walkingTo[0], c.walkingX) << c.skill;
    EXPECT_FLOAT_EQ(m.shootingTo[0], c.shootingX) << c.skill;
    EXPECT_FLOAT_EQ(m.ballAge, -1.f) << "never saw the ball";
  }
}

TEST_F(SPLSender, NothingWithoutPlayerNumberOrWhenSwitchedOff)
{
  start();
  harness->fed<PlayerInfo>().unum = 0;
  cycles(32);
  EXPECT_TRUE(peer.collect(100).empty());

  start("", "sendingActive=false\n");
  cycles(32);
  EXPECT_TRUE(peer.collect(100).empty());
}

TEST_F(SPLSender, ChunksUpToTheCapacityAndTheStatusRecordWhenThereIsRoom)
{
  start("RCMModule RCMData\n");
  harness->fed<PlayerInfo>().unum = 2;
  BitField first(6000), second(300);
  first.setBit(0, true);
  first.setBit(5999, true);
  harness->fed<TeamComDataOut>().chunks = {&first, &second};
  cycles(16);
  std::vector<unsigned char> datagram;
  ASSERT_TRUE(peer.receive(datagram));
  // 32 + 19 + 13 + 6000 + 13 (end mark) bits: 760 bytes, then 20 status bytes.
  ASSERT_EQ(datagram.size(), 852u);
  StandardMessage m = fromWire(datagram);
  EXPECT_EQ(frameBytes(m), 760);
  EXPECT_EQ(m.numOfDataBytes, 780);
  EXPECT_EQ(dataBits(m, 51, 13), 6000u);
  EXPECT_EQ(dataBits(m, 64, 1), 1u);
  EXPECT_EQ(dataBits(m, 64 + 5999, 1), 1u);
  EXPECT_EQ(dataBits(m, 64 + 6000, 13), 0u);
  std::int32_t statusVersion = 0;
  std::memcpy(&statusVersion, m.data + 760, 4);
  EXPECT_EQ(statusVersion, 1);
  EXPECT_EQ(m.data[764], 2); // the status record's player number

  // A chunk that can never fit is skipped with a warning; the next still goes.
  BitField huge(6200), small(10);
  small.setBits(0, 10, 0x2aa);
  harness->fed<TeamComDataOut>().chunks = {&huge, &small};
  const std::string log = cycles(16);
  EXPECT_NE(log.find("[SPLTeamComSend] WARNING: Message skipped. Too long to be sent!\n"), std::string::npos);
  ASSERT_TRUE(peer.receive(datagram));
  m = fromWire(datagram);
  EXPECT_EQ(dataBits(m, 51, 13), 10u);
  EXPECT_EQ(dataBits(m, 64, 10), 0x2aau);
  EXPECT_EQ(frameBytes(m), 11); // 32 + 19 + 13 + 10 + 13 bits
  EXPECT_EQ(m.numOfDataBytes, 31);
  ASSERT_EQ(datagram.size(), 72u + 31u);
}

TEST_F(SPLSender, WithoutStatusRecordTheDataIsTheFrameAlone)
{
  start();
  cycles(16);
  std::vector<unsigned char> datagram;
  ASSERT_TRUE(peer.receive(datagram));
  EXPECT_EQ(fromWire(datagram).numOfDataBytes, frameBytes(fromWire(datagram)));
}

namespace
{
const char* const receiverConfiguration = "[main]\n"
                                          "SPLTeamComRecv TeamComInfo\n"
                                          "SPLTeamComRecv TeamComDataIn\n"
                                          "SPLTeamComRecv ReceivedSPLMessages\n";

class SPLReceiver : public ::testing::Test
{
protected:
  void SetUp() override
  {
    start(5);
    port = freeUdpPort();
    harness->writeFile("config/SPLTeamCom.cfg",
                       "useMulticast=false\nport=" + std::to_string(port - harness->fed<PlayerInfo>().teamNumber) +
                         "\n");
    harness->enableLog(true);
    output = ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
    cycle(); // the socket opens in init, before the first execute
    ASSERT_EQ(harness->module<SPLTeamComRecv>()->getPort(), port) << output;
  }

  // A receiver of player 2 of the team, its configuration not written yet.
  void start(int teamNumber)
  {
    harness.reset();
    harness = std::make_unique<ModuleHarness>(receiverConfiguration);
    feedTeamCom<FieldDimensions, FrameInfo, PlayerInfo>(*harness);
    harness->fed<PlayerInfo>().unum = 2;
    harness->fed<PlayerInfo>().teamNumber = teamNumber;
  }

  bool send(const StandardMessage& message) { return peer.sendTo(port, wireBytes(message)); }
  bool send(const std::vector<unsigned char>& bytes) { return peer.sendTo(port, bytes); }

  // One cycle; returns what was logged.
  std::string cycle()
  {
    passTime(*harness, 20);
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  // Cycles until a message is received (the datagrams sent are on their way through loopback).
  std::string cycleUntilReceived()
  {
    std::string log;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while(std::chrono::steady_clock::now() < end)
    {
      log += cycle();
      if(info().received)
        return log;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "nothing received: " << log;
    return log;
  }

  const TeamComInfo& info() { return *harness->get<TeamComInfo>(); }
  const ReceivedSPLMessages& messages() { return *harness->get<ReceivedSPLMessages>(); }

  UdpPeer peer;
  int port = 0;
  std::unique_ptr<ModuleHarness> harness;
  std::string output;
};
} // namespace

TEST_F(SPLReceiver, ReadsATeammatesFrameAndKeepsItsStandardFields)
{
  BitField chunk(40);
  chunk.setBits(0, 32, 0xdeadbeef);
  StandardMessage message = splMessage(4, 5, 4, true, Vector2<>(2.0, -3.0), {&chunk});
  message.ballAge = 66.f;
  message.pose[0] = 2000.f;
  ASSERT_TRUE(send(message));
  const std::string log = cycleUntilReceived();
  EXPECT_NE(log.find("[SPLTeamComRecv] Veltrunes message from playerNum 4 unum 4 (size 87, 127.0.0.1)\n"),
            std::string::npos)
    << log;
  EXPECT_EQ(info().sender, 4);
  EXPECT_NEAR(info().senderPosition.x, 2.0, 0.3);
  EXPECT_NEAR(info().senderPosition.y, -3.0, 0.3);
  EXPECT_EQ(info().error, 0.0);
  const TeamComDataIn& data = *harness->get<TeamComDataIn>();
  ASSERT_EQ(data.chunks.size(), 1u);
  EXPECT_EQ(data.chunks[0]->size(), 40);
  EXPECT_EQ(data.chunks[0]->getBits(0, 32), 0xdeadbeefu);
  EXPECT_EQ(messages().receiveTimes[4], harness->fed<FrameInfo>().timeMs);
  EXPECT_EQ(messages().messages[4].playerNum, 4);
  EXPECT_FLOAT_EQ(messages().messages[4].ballAge, 66.f);
  EXPECT_FLOAT_EQ(messages().messages[4].pose[0], 2000.f);

  // Nothing waiting: nothing received, the chunks gone, the slots kept.
  cycle();
  EXPECT_FALSE(info().received);
  EXPECT_TRUE(harness->get<TeamComDataIn>()->chunks.empty());
  EXPECT_EQ(messages().messages[4].playerNum, 4);
}

TEST_F(SPLReceiver, LogsWhatItDropsAndStaysSilentAboutItsOwnMessage)
{
  std::vector<unsigned char> wrongHeader = wireBytes(splMessage(4, 5, 4));
  wrongHeader[3] = '!';
  ASSERT_TRUE(send(wrongHeader));
  ASSERT_TRUE(send(splMessage(4, 9, 4)));      // other team
  ASSERT_TRUE(send(splMessage(2, 5, 2)));      // the own jersey: its own message
  ASSERT_TRUE(send(splMessage(6, 5, 6)));      // a teammate ends the cycle's search
  const std::string log = cycleUntilReceived();
  EXPECT_NE(log.find("[SPLTeamComRecv] received wrong message header from 127.0.0.1 (size 80)\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[SPLTeamComRecv] other team (9), player 4 (size 80, 127.0.0.1)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("playerNum 2"), std::string::npos) << log;
  EXPECT_NE(log.find("[SPLTeamComRecv] Veltrunes message from playerNum 6 unum 6 (size 80, 127.0.0.1)\n"),
            std::string::npos)
    << log;
  EXPECT_EQ(info().sender, 6);
  EXPECT_EQ(messages().receiveTimes[2], 0);
}

TEST_F(SPLReceiver, TwoQueuedDatagramsTakeTwoCycles)
{
  ASSERT_TRUE(send(splMessage(3, 5, 3)));
  ASSERT_TRUE(send(splMessage(4, 5, 4)));
  cycleUntilReceived();
  EXPECT_EQ(info().sender, 3);
  cycle();
  EXPECT_TRUE(info().received);
  EXPECT_EQ(info().sender, 4);
  cycle();
  EXPECT_FALSE(info().received);
}

TEST_F(SPLReceiver, TheDataSizeMustMatchTheFrame)
{
  // The status record behind the frame passes.
  StandardMessage withStatus = splMessage(3, 5, 3);
  withStatus.numOfDataBytes = static_cast<std::uint16_t>(frameBytes(withStatus) + 20);
  ASSERT_TRUE(send(withStatus));
  std::string log = cycleUntilReceived();
  EXPECT_NE(log.find("Veltrunes message from playerNum 3 unum 3 (size 100, 127.0.0.1)"), std::string::npos) << log;

  // One byte more is not this program's message, but still a teammate heard.
  StandardMessage mismatch = splMessage(4, 5, 4);
  mismatch.numOfDataBytes = static_cast<std::uint16_t>(frameBytes(mismatch) + 21);
  ASSERT_TRUE(send(mismatch));
  log = cycleUntilReceived();
  EXPECT_NE(log.find("[SPLTeamComRecv] teamcom paket size mismatch!  recv 29  sizeFromBuffer 8\n"), std::string::npos)
    << log;
  EXPECT_NE(log.find("[SPLTeamComRecv] OTHER message from playerNum 4 (size 101, 127.0.0.1)\n"), std::string::npos)
    << log;
  EXPECT_EQ(info().sender, 3) << "the last sender whose frame was read";
  EXPECT_EQ(messages().receiveTimes[4], harness->fed<FrameInfo>().timeMs);

  // A frame of another side or with a sender above 11 fails silently.
  for(const StandardMessage& other : {splMessage(5, 5, 5, false), splMessage(6, 5, 12)})
  {
    ASSERT_TRUE(send(other));
    log = cycleUntilReceived();
    EXPECT_NE(log.find("OTHER message from playerNum " + std::to_string(other.playerNum)), std::string::npos) << log;
    EXPECT_EQ(log.find("mismatch"), std::string::npos);
  }
}

TEST_F(SPLReceiver, AWrongLengthKeepsTheChunksReadBeforeIt)
{
  BitField first(40), second(8);
  first.setBits(0, 32, 0xfeedf00d);
  StandardMessage message = splMessage(4, 5, 4, true, Vector2<>(1.0, 1.0), {&first, &second});
  // The second chunk's 13-bit length follows the int32, the 19-bit header, the
  // first length and the first chunk; 7000 is above the largest chunk (6176).
  const int lengthAt = 32 + 19 + 13 + 40;
  for(int i = 0; i < 13; ++i)
  {
    unsigned char& byte = message.data[(lengthAt + i) / 8];
    const unsigned char bit = static_cast<unsigned char>(1u << ((lengthAt + i) % 8));
    byte = static_cast<unsigned char>((7000 >> i) & 1 ? byte | bit : byte & ~bit);
  }
  ASSERT_EQ(dataBits(message, lengthAt, 13), 7000u);
  ASSERT_TRUE(send(message));
  const std::string log = cycleUntilReceived();
  EXPECT_NE(log.find("[SPLTeamComRecv] wrong length l=7000 (max 6176)\n"), std::string::npos) << log;
  const TeamComDataIn& data = *harness->get<TeamComDataIn>();
  ASSERT_EQ(data.chunks.size(), 1u);
  EXPECT_EQ(data.chunks[0]->size(), 40);
  EXPECT_EQ(data.chunks[0]->getBits(0, 32), 0xfeedf00du);
  EXPECT_TRUE(info().received) << "a teammate heard, although its data failed";
}

TEST_F(SPLReceiver, DatagramsThatLieAboutTheirSizeAreDropped)
{
  StandardMessage claimsMore = splMessage(3, 5, 3);
  claimsMore.numOfDataBytes = 500; // in an 80-byte datagram
  std::vector<unsigned char> shortDatagram = wireBytes(splMessage(3, 5, 3));
  shortDatagram.resize(60); // not even the fixed fields
  StandardMessage tooMuch = splMessage(3, 5, 3);
  tooMuch.numOfDataBytes = 781;
  std::vector<unsigned char> tooMuchBytes(reinterpret_cast<unsigned char*>(&tooMuch),
                                          reinterpret_cast<unsigned char*>(&tooMuch) + sizeof(tooMuch));
  std::vector<unsigned char> claimsMoreBytes = wireBytes(claimsMore);
  claimsMoreBytes.resize(80);
  ASSERT_TRUE(send(claimsMoreBytes));
  ASSERT_TRUE(send(shortDatagram));
  ASSERT_TRUE(send(tooMuchBytes));
  ASSERT_TRUE(send(splMessage(7, 5, 7)));
  const std::string log = cycleUntilReceived();
  EXPECT_EQ(info().sender, 7) << log;
  EXPECT_EQ(messages().receiveTimes[3], 0);
  EXPECT_NE(log.find("[SPLTeamComRecv] received truncated message from 127.0.0.1 (size 80, numOfDataBytes 500)\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("(size 60, numOfDataBytes 0)"), std::string::npos) << log;
  EXPECT_NE(log.find("(size 852, numOfDataBytes 781)"), std::string::npos) << log;
}

TEST_F(SPLReceiver, ReadsNoBytesOfAnEarlierDatagram)
{
  // A long message, then one carrying only its first 8 data bytes: the frame
  // there announces the 300-bit chunk whose bits only the earlier datagram had.
  BitField chunk(300);
  chunk.setBits(0, 16, 0xffff);
  const StandardMessage full = splMessage(3, 5, 3, true, Vector2<>(), {&chunk});
  ASSERT_TRUE(send(full));
  cycleUntilReceived();
  ASSERT_EQ(harness->get<TeamComDataIn>()->chunks.size(), 1u);

  StandardMessage cut = full;
  cut.playerNum = 4;
  cut.numOfDataBytes = 8;
  const std::int32_t eight = 8;
  std::memcpy(cut.data, &eight, 4);
  ASSERT_TRUE(send(wireBytes(cut)));
  const std::string log = cycleUntilReceived();
  EXPECT_NE(log.find("OTHER message from playerNum 4 (size 80"), std::string::npos) << log;
  EXPECT_TRUE(harness->get<TeamComDataIn>()->chunks.empty());
  // The stored record holds the datagram's bytes and zeros, nothing older.
  const StandardMessage& stored = messages().messages[4];
  for(int i = 10; i < StandardMessage::maxDataBytes; ++i)
    ASSERT_EQ(stored.data[i], 0) << i;
}

TEST_F(SPLReceiver, SlotsFollowTheJerseyMapping)
{
  start(200);
  harness->fed<PlayerInfo>().unumMapping[2] = 12; // own jersey
  harness->fed<PlayerInfo>().unumMapping[5] = 21;
  harness->fed<PlayerInfo>().unumMapping[9] = 21; // the higher slot wins
  port = freeUdpPort();
  harness->writeFile("config/SPLTeamCom.cfg", "useMulticast=false\nport=" + std::to_string(port - 200) + "\n");
  harness->enableLog(true);
  ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  cycle();

  ASSERT_TRUE(send(splMessage(21, 200, 9)));
  cycleUntilReceived();
  EXPECT_EQ(messages().receiveTimes[9], harness->fed<FrameInfo>().timeMs);
  EXPECT_EQ(messages().messages[9].playerNum, 9);
  EXPECT_EQ(messages().receiveTimes[5], 0);

  ASSERT_TRUE(send(splMessage(40, 200, 3))); // a jersey nobody wears
  cycleUntilReceived();
  EXPECT_EQ(messages().receiveTimes[0], harness->fed<FrameInfo>().timeMs);
  EXPECT_EQ(messages().messages[0].playerNum, 0);
  // Untouched slots keep the defaults.
  EXPECT_EQ(messages().messages[7].playerNum, 255);
  EXPECT_EQ(messages().messages[7].teamNum, 255);
  EXPECT_FLOAT_EQ(messages().messages[7].ballAge, -1.f);
}

TEST_F(SPLReceiver, TenBusyCyclesFlushTheBacklog)
{
  for(int k = 0; k < 15; ++k)
    ASSERT_TRUE(send(splMessage(3 + k % 5, 5, 3 + k % 5)));
  std::string log = cycleUntilReceived();
  for(int k = 1; k < 10; ++k)
  {
    log += cycle();
    ASSERT_TRUE(info().received) << k;
  }
  int skipped = 0;
  for(std::size_t at = log.find("skipping teamcom paket!"); at != std::string::npos;
      at = log.find("skipping teamcom paket!", at + 1))
    ++skipped;
  EXPECT_EQ(skipped, 5) << log;
  cycle();
  EXPECT_FALSE(info().received);
}
