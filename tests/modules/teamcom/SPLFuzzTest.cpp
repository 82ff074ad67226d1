// Random and mutated datagrams against the readers of standard messages and
// game-controller packets: nothing may crash or read outside its buffers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modules/teamcom/GameControlReceiver.h"
#include "modules/teamcom/SPLTeamComRecv.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "support/ModuleHarness.h"
#include "SPLMessages.h"
#include "TeamComFeed.h"
#include "UdpPeer.h"

using testsupport::ModuleHarness;

namespace
{
// Mostly valid messages of the own team with some bytes changed, the rest random bytes of any length.
std::vector<unsigned char> randomDatagram(std::mt19937& random)
{
  std::vector<unsigned char> bytes;
  if(random() % 4 != 0)
  {
    BitField chunk(static_cast<int>(random() % 200 + 1));
    StandardMessage message = splMessage(static_cast<int>(random() % 13), 5, static_cast<int>(random() % 16),
                                         random() % 2 == 0, Vector2<>(), {&chunk});
    if(random() % 2)
      message.numOfDataBytes = static_cast<std::uint16_t>(random() % 900);
    bytes = wireBytes(message);
    if(random() % 2)
      bytes.resize(random() % (bytes.size() + 1));
    for(int k = static_cast<int>(random() % 8); k > 0 && !bytes.empty(); --k)
      bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
  }
  else
  {
    bytes.resize(random() % 1000);
    for(unsigned char& b : bytes)
      b = static_cast<unsigned char>(random());
  }
  return bytes;
}
} // namespace

TEST(SPLFuzz, ReceiverAndReaderSurviveAnyDatagram)
{
  const int port = freeUdpPort();
  ModuleHarness harness("[main]\n"
                        "SPLTeamComRecv TeamComInfo\n"
                        "SPLTeamComRecv TeamComDataIn\n"
                        "SPLTeamComRecv ReceivedSPLMessages\n"
                        "SPLMessageReader TeamRobotPose\n"
                        "SPLMessageReader TeamBallPos\n"
                        "SPLMessageReader TeamOtherRobots\n"
                        "SPLMessageReader GoalieBallPos\n");
  feedTeamCom<FieldDimensions, FrameInfo, PlayerInfo, Gamestate>(harness);
  harness.fed<PlayerInfo>().unum = 2;
  harness.fed<PlayerInfo>().teamNumber = 5;
  harness.writeFile("config/SPLTeamCom.cfg", "useMulticast=false\nport=" + std::to_string(port - 5) + "\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  UdpPeer peer;
  std::mt19937 random(20240611);
  int received = 0;
  for(int batch = 0; batch < 40; ++batch)
  {
    for(int k = 0; k < 50; ++k)
      peer.sendTo(port, randomDatagram(random));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for(int k = 0; k < 60; ++k)
    {
      passTime(harness, 20);
      harness.fed<Gamestate>().playmodeInt = random() % 2 ? ownKickOff : playOn;
      harness.runCycles(1);
      if(harness.get<TeamComInfo>()->received)
        ++received;
      for(const BitField* chunk : harness.get<TeamComDataIn>()->chunks)
        ASSERT_LE(chunk->size(), 6176);
    }
  }
  EXPECT_GT(received, 0);
}

TEST(SPLFuzz, GameControlReceiverSurvivesAnyDatagram)
{
  const int port = freeUdpPort();
  GameControlReceiver receiver;
  receiver.open(port, "127.0.0.1");
  UdpPeer peer;
  std::mt19937 random(7);
  for(int k = 0; k < 2000; ++k)
  {
    std::vector<unsigned char> bytes(random() % 600);
    for(unsigned char& b : bytes)
      b = static_cast<unsigned char>(random());
    if(bytes.size() >= 244 && random() % 2)
    {
      bytes.resize(244);
      bytes[4] = 9;
      bytes[5] = 0;
    }
    peer.sendTo(port, bytes);
    if(k % 20 == 0)
      receiver.receive(static_cast<int>(random() % 256));
  }
  receiver.receive(0);
  SUCCEED();
}
