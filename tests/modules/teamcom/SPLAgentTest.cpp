// The UDP team messages and the status broadcast in the real agent: the
// shipped module configuration with the UDP transport in place of the say
// transport, the recorded server messages played by a fake server, and the
// datagrams caught on (or sent to) loopback ports the test picked.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/AgentScenario.h"
#include "support/ShippedFiles.h"
#include "SPLMessages.h"
#include "UdpPeer.h"

namespace
{
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if(at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The shipped configuration with the UDP transport and the status broadcast.
std::string udpModules()
{
  std::string modules = testsupport::shippedFile("config/modules.cfg");
  modules = replaced(modules, "TeamComRecv TeamComInfo\nTeamComRecv TeamComDataIn\n",
                     "SPLTeamComRecv TeamComInfo\nSPLTeamComRecv TeamComDataIn\nSPLTeamComRecv ReceivedSPLMessages\n"
                     "RCMModule RCMData\n");
  return replaced(modules, "TeamComSend SayMessage\n", "SPLTeamComSend\n");
}

class UdpAgent : public testsupport::AgentScenario
{
public:
  explicit UdpAgent(int splPort, int statusPort)
  {
    copyShipped("config");
    copyShipped("actions");
    writeModules(udpModules());
    arguments = {"-c", "SPLTeamCom.useMulticast=0", "-c", "SPLTeamCom.broadcastAddress=127.0.0.1",
                 "-c", "SPLTeamCom.port=" + std::to_string(splPort), "-c", "RCMModule.useMulticast=0",
                 "-c", "RCMModule.broadcastAddress=127.0.0.1", "-c", "RCMModule.port=" + std::to_string(statusPort)};
  }

  ~UdpAgent() { stop(messages.back()); }

  ::testing::AssertionResult play(std::size_t count)
  {
    for(std::size_t i = 0; i < count; ++i, ++next)
      if(exchange(messages[next]).empty())
        return ::testing::AssertionFailure() << "no answer to message " << next << ": " << agent.output();
    return ::testing::AssertionSuccess();
  }

  std::vector<std::string> arguments;
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  std::size_t next = 0;
};
} // namespace

TEST(UdpAgent, SendsOneStandardMessageEverySixteenCyclesAndItsStatusEverySecond)
{
  const int splPort = freeUdpPort();
  UdpPeer team(splPort); // takes the agent's own datagrams on loopback before its receiver does
  UdpPeer status;
  UdpAgent a(splPort, status.port());
  ASSERT_TRUE(a.start(a.arguments));
  // The first two messages are the start-up handshake; 32 cycles follow.
  ASSERT_TRUE(a.play(34));
  const auto datagrams = team.collect(500);
  ASSERT_EQ(datagrams.size(), 2u) << a.agent.output();
  for(const std::vector<unsigned char>& d : datagrams)
  {
    const StandardMessage m = fromWire(d);
    EXPECT_EQ(std::string(m.header, 4), "SPL ");
    EXPECT_EQ(m.version, 6);
    EXPECT_EQ(m.playerNum, 1);
    EXPECT_EQ(m.teamNum, 0);
    EXPECT_EQ(m.currentSideConfidence, 100);
    EXPECT_EQ(m.averageWalkSpeed, 150);
    EXPECT_EQ(m.maxKickDistance, 3000);
    EXPECT_EQ(m.suggestion[0], -1);
    EXPECT_EQ(d.size(), 72u + m.numOfDataBytes);
    EXPECT_EQ(m.numOfDataBytes, frameBytes(m) + 20) << "the status record follows the frame";
    EXPECT_EQ(dataBits(m, 32, 4), 1u); // the frame's sender
  }
  EXPECT_NE(a.agent.output().find("[SPLTeamComSend] SPL standard message length: "), std::string::npos);

  // The cycles span 2.30 s .. 8.24 s: status at 3.30, 4.30, 5.30, 6.30 and 7.30 s.
  ASSERT_TRUE(a.play(a.messages.size() - 35));
  const auto statuses = status.collect(500);
  ASSERT_EQ(statuses.size(), 5u) << a.agent.output();
  for(const std::vector<unsigned char>& d : statuses)
  {
    ASSERT_EQ(d.size(), 20u);
    std::int32_t first = 0;
    std::memcpy(&first, d.data(), 4);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(d[4], 1);  // player number
    EXPECT_EQ(d[16], 1); // jersey
    EXPECT_EQ(d[17] | d[18] | d[19], 0);
  }
  EXPECT_NE(a.agent.output().find("[RCMModule] send bytes: 20\n"), std::string::npos);
}

TEST(UdpAgent, ReceivingLogsWhatItReadsAndDrops)
{
  const int splPort = freeUdpPort();
  UdpPeer status;
  UdpAgent a(splPort, status.port());
  ASSERT_TRUE(a.start(a.arguments));
  ASSERT_TRUE(a.play(3));
  UdpPeer peer;
  const auto deliver = [&](const std::vector<std::vector<unsigned char>>& datagrams) {
    for(const auto& d : datagrams)
      EXPECT_TRUE(peer.sendTo(splPort, d));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // through loopback before the next cycle
  };
  std::vector<unsigned char> wrongHeader = wireBytes(splMessage(4, 0, 4));
  wrongHeader[0] = 'X';
  StandardMessage mismatch = splMessage(5, 0, 5);
  mismatch.numOfDataBytes = static_cast<std::uint16_t>(frameBytes(mismatch) + 21);
  std::vector<unsigned char> lying = wireBytes(splMessage(6, 0, 6));
  lying[69] = 0x03; // numOfDataBytes 776 in an 80-byte datagram
  deliver({wrongHeader, wireBytes(splMessage(4, 9, 4)), lying, wireBytes(splMessage(1, 0, 1)),
           wireBytes(splMessage(3, 0, 3)), wireBytes(mismatch)});
  ASSERT_TRUE(a.play(1));
  ASSERT_TRUE(a.waitForOutputCount("[SPLTeamComRecv] Veltrunes message from playerNum 3 unum 3 (size 80, 127.0.0.1)\n", 1));
  std::string out = a.agent.output();
  EXPECT_NE(out.find("[SPLTeamComRecv] received wrong message header from 127.0.0.1 (size 80)\n"), std::string::npos);
  EXPECT_NE(out.find("[SPLTeamComRecv] other team (9), player 4 (size 80, 127.0.0.1)\n"), std::string::npos);
  EXPECT_NE(out.find("[SPLTeamComRecv] received truncated message from 127.0.0.1 (size 80, numOfDataBytes 776)\n"),
            std::string::npos);
  EXPECT_EQ(out.find("teamcom paket size mismatch"), std::string::npos) << "waits for the next cycle";

  ASSERT_TRUE(a.play(1));
  ASSERT_TRUE(a.waitForOutputCount("[SPLTeamComRecv] OTHER message from playerNum 5 (size 101, 127.0.0.1)\n", 1));
  out = a.agent.output();
  EXPECT_NE(out.find("[SPLTeamComRecv] teamcom paket size mismatch!  recv 29  sizeFromBuffer 8\n"),
            std::string::npos);

  // Its own messages come back every 16 cycles and are passed over in silence.
  ASSERT_TRUE(a.play(40));
  out = a.agent.output();
  EXPECT_NE(out.find("[SPLTeamComSend] sending message\n"), std::string::npos);
  EXPECT_EQ(out.find("playerNum 1 "), std::string::npos) << out;
}
