/*
 * Filters the datagrams waiting on a UDP socket by size, version and team number, keeps the newest
 * one that passes, and answers with a small packet. open() has to come first: it prepares the
 * socket, the destination and the fixed bytes of the answer, while sendReturn() fills in only the
 * team and player bytes.
 */
#include "modules/teamcom/GameControlReceiver.h"

#include <cstring>

namespace
{
constexpr int versionOffset = 4;
constexpr int firstTeamOffset = 20;
constexpr int secondTeamOffset = 132;
constexpr unsigned char returnVersion = 2;
constexpr unsigned char returnMessageAlive = 2;
} // namespace

void GameControlReceiver::open(int port, const std::string& returnHost)
{
  if(socket.isConnected())
    socket.close();
  if(!socket.isOpen())
    socket.open();
  socket.setReuseAddress(true);
  socket.bind(net::Addr(port, 0u));
  socket.setNonBlocking(true);
  destination = net::Addr(port, returnHost);
  socket.setBroadcast(true);
  std::memcpy(returnPacket, "RGrt", 4);
  returnPacket[4] = returnVersion;
  returnPacket[7] = returnMessageAlive;
}

bool GameControlReceiver::accepts(const unsigned char* packet, int size, int teamNumber) const
{
  if(size != packetSize)
    return false;
  std::uint16_t version = 0;
  std::memcpy(&version, packet + versionOffset, sizeof(version)); // little-endian, as on the robot
  const std::uint8_t team = static_cast<std::uint8_t>(teamNumber);
  return version == dataVersion && (packet[firstTeamOffset] == team || packet[secondTeamOffset] == team);
}

bool GameControlReceiver::receive(int teamNumber)
{
  bool accepted = false;
  // One byte more than a packet, so that a longer datagram shows as too long.
  unsigned char scratch[packetSize + 1];
  net::Addr from;
  while(socket.isOpen() && socket.canRead(false))
  {
    const int size = socket.receive(scratch, sizeof(scratch), from, 0, net::Socket::SINGLE_ATTEMPT);
    if(size < 0)
      break;
    // A rejected datagram does not end the loop, so a matching one queued behind it is still read.
    if(!accepts(scratch, size, teamNumber))
      continue;
    // Copied only after the check, so rejected datagrams leave the last accepted packet and its
    // sender untouched.
    std::memcpy(data, scratch, packetSize);
    lastSender = from;
    accepted = true;
  }
  return accepted;
}

int GameControlReceiver::sendReturn(int teamNumber, int playerNumber)
{
  returnPacket[5] = static_cast<unsigned char>(teamNumber);
  returnPacket[6] = static_cast<unsigned char>(playerNumber);
  return socket.send(returnPacket, sizeof(returnPacket), destination, 0, net::Socket::SINGLE_ATTEMPT);
}
