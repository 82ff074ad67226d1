#pragma once

// A UDP socket on 127.0.0.1 that plays the other robots of the network in the
// tests: it listens on a port the system picked, so parallel test runs never
// share one, and sends datagrams to loopback ports.

#include <string>
#include <vector>

#include "common/communication/UDPSocket.h"

class UdpPeer
{
public:
  /** Binds 127.0.0.1 on a free port. */
  UdpPeer();
  /** Binds 127.0.0.1:`port` with address reuse, so that a socket on the same port of any address may join it. */
  explicit UdpPeer(int port);

  int port() const { return boundPort; }

  /** One datagram to 127.0.0.1:`toPort`; false when it could not be sent whole. */
  bool sendTo(int toPort, const void* data, std::size_t size);
  bool sendTo(int toPort, const std::vector<unsigned char>& bytes) { return sendTo(toPort, bytes.data(), bytes.size()); }

  /** The next datagram, waiting up to `timeoutMs`; false when none came. */
  bool receive(std::vector<unsigned char>& datagram, int timeoutMs = 5000);
  /** The datagrams that arrive within `ms`. */
  std::vector<std::vector<unsigned char>> collect(int ms);

private:
  net::UDPSocket socket;
  int boundPort = 0;
};

/** A UDP port that was free on this machine a moment ago (bound to port 0 and released). */
int freeUdpPort();
