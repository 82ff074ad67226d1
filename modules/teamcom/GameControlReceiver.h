#pragma once

#include <cstdint>
#include <string>

#include "common/communication/Addr.h"
#include "common/communication/UDPSocket.h"

/**
 * Listens for the league's game-controller data packets (version 9) on a
 * non-blocking UDP socket, keeps the last one that concerns the own team and
 * answers with the 8-byte return packet "RGrt" version 2. A stand-alone part
 * for the real robot: nothing in this program creates it.
 *
 * Data packet fields read (the rest is kept as received):
 *   offset 4   uint16  structure version, must be 9
 *   offset 20  uint8   team number of the first team
 *   offset 132 uint8   team number of the second team
 */
class GameControlReceiver
{
public:
  static constexpr int packetSize = 244;
  static constexpr int returnSize = 8;
  static constexpr int defaultPort = 3838;
  static constexpr std::uint16_t dataVersion = 9;

  GameControlReceiver() = default;
  GameControlReceiver(const GameControlReceiver&) = delete;
  GameControlReceiver& operator=(const GameControlReceiver&) = delete;

  /**
   * Binds to `port` on any interface (game controllers broadcast), with the
   * return packets going to the limited broadcast address at the same port;
   * `returnHost` replaces that address (a test answers to 127.0.0.1). Throws
   * the socket layer's errors when the port cannot be bound.
   */
  void open(int port, const std::string& returnHost = "255.255.255.255");
  /** Reads every waiting datagram; true when at least one was a data packet for `teamNumber`. */
  bool receive(int teamNumber);
  /** Sends the return packet for the given team and player; the bytes sent or -1. */
  int sendReturn(int teamNumber, int playerNumber);
  /** The dotted address of the sender of the last accepted packet. */
  const std::string& senderHost() { return lastSender.getHost(); }

  /** The last accepted packet, as received. */
  const unsigned char* getData() const { return data; }
  const unsigned char* getReturnPacket() const { return returnPacket; }

private:
  bool accepts(const unsigned char* packet, int size, int teamNumber) const;

  unsigned char data[packetSize] = {};
  unsigned char returnPacket[returnSize] = {};
  net::UDPSocket socket;
  net::Addr lastSender;
  net::Addr destination;
};
