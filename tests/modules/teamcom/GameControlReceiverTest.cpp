// The game-controller packet receiver on a loopback port.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "modules/teamcom/GameControlReceiver.h"
#include "UdpPeer.h"

namespace
{
// A data packet of `size` bytes and `version` for teams `first` and `second`, marked with `mark` at byte 100.
std::vector<unsigned char> gamePacket(int first, int second, int mark, std::uint16_t version = 9, int size = 244)
{
  std::vector<unsigned char> packet(static_cast<std::size_t>(size), 0);
  std::memcpy(packet.data(), "RGme", std::min<std::size_t>(4, packet.size()));
  if(size >= 6)
    std::memcpy(packet.data() + 4, &version, 2);
  if(size > 20)
    packet[20] = static_cast<unsigned char>(first);
  if(size > 132)
    packet[132] = static_cast<unsigned char>(second);
  if(size > 100)
    packet[100] = static_cast<unsigned char>(mark);
  return packet;
}

class GameControl : public ::testing::Test
{
protected:
  void SetUp() override
  {
    port = freeUdpPort();
    receiver.open(port, "127.0.0.1");
  }

  // Polls until a packet for `team` is accepted (the datagrams are on their way through loopback).
  bool receiveWithin(int team, int timeoutMs = 5000)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while(std::chrono::steady_clock::now() < end)
    {
      if(receiver.receive(team))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  int port = 0;
  GameControlReceiver receiver;
  UdpPeer peer;
};
} // namespace

TEST_F(GameControl, AcceptsOnlyVersion9PacketsOfTheRightSizeForTheTeam)
{
  EXPECT_FALSE(receiver.receive(5)) << "nothing waiting";
  ASSERT_TRUE(peer.sendTo(port, gamePacket(5, 8, 1)));
  ASSERT_TRUE(receiveWithin(5));
  EXPECT_EQ(receiver.getData()[100], 1);
  EXPECT_EQ(receiver.senderHost(), "127.0.0.1");

  // Each of these is read and ignored before the last one, which is for the team as second team.
  for(const std::vector<unsigned char>& ignored :
      {gamePacket(5, 8, 2, 8), gamePacket(6, 7, 3), gamePacket(5, 8, 4, 9, 243), gamePacket(5, 8, 5, 9, 245),
       gamePacket(5, 8, 6, 9, 3)})
    ASSERT_TRUE(peer.sendTo(port, ignored));
  ASSERT_TRUE(peer.sendTo(port, gamePacket(8, 5, 7)));
  ASSERT_TRUE(receiveWithin(5));
  EXPECT_EQ(receiver.getData()[100], 7);
  EXPECT_EQ(receiver.getData()[132], 5);

  // Ignored packets alone leave the kept one.
  ASSERT_TRUE(peer.sendTo(port, gamePacket(6, 7, 8)));
  EXPECT_FALSE(receiveWithin(5, 200));
  EXPECT_EQ(receiver.getData()[100], 7);
}

TEST_F(GameControl, TwoWaitingPacketsTheSecondIsKept)
{
  ASSERT_TRUE(peer.sendTo(port, gamePacket(5, 8, 1)));
  ASSERT_TRUE(peer.sendTo(port, gamePacket(5, 8, 2)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50)); // both delivered
  EXPECT_TRUE(receiver.receive(5));
  EXPECT_EQ(receiver.getData()[100], 2);
  EXPECT_FALSE(receiver.receive(5));
}

TEST_F(GameControl, ReturnPacket)
{
  EXPECT_EQ(receiver.sendReturn(5, 3), 8);
  const unsigned char* packet = receiver.getReturnPacket();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet), 4), "RGrt");
  EXPECT_EQ(packet[4], 2);
  EXPECT_EQ(packet[5], 5);
  EXPECT_EQ(packet[6], 3);
  EXPECT_EQ(packet[7], 2);
  // It comes back to the receiver's own port and is no data packet.
  EXPECT_FALSE(receiveWithin(5, 200));
}
