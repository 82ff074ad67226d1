#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "common/communication/TCPSocket.h"

class Representation;
class Streamable;

namespace testsupport
{
/**
 * A message of the representation protocol of the "network" lines: int32
 * total length (including itself), type (1 request, 0 data), int32 name
 * length, the name, and for data the int32 image length and the image; host
 * byte order.
 */
std::string networkMessage(int type, const std::string& name, const std::string* image = nullptr);

/**
 * One whole message of that protocol read from the socket, or empty after
 * the time-out, at the end of the connection, or when its total length lies
 * outside minSize..maxSize.
 */
std::string receiveNetworkMessage(net::TCPSocket& socket, int timeoutMs = 20000, std::size_t minSize = 4,
                                  std::size_t maxSize = 0x7fffffff);

/**
 * The remote program of the agent's "network" lines: listens on a free port
 * of 127.0.0.1, accepts the agent's connection, reads its requests and sends
 * it representation images. The agent asks for each representation when it
 * first needs it; images may also come unasked.
 *
 *   NetworkPeer remote;
 *   ... start the agent with NetworkModule.remotePort=<remote.port()> ...
 *   ASSERT_TRUE(remote.acceptAndReadRequests(1));
 *   EXPECT_TRUE(remote.send(motionRequest));
 */
class NetworkPeer
{
public:
  NetworkPeer();
  NetworkPeer(const NetworkPeer&) = delete;
  NetworkPeer& operator=(const NetworkPeer&) = delete;

  int port() const { return listenPort; }

  /** Accepts the agent's connection (no-op once connected); false after the time-out. */
  bool accept(int timeoutMs = 20000);
  bool isConnected() const { return peer != nullptr; }
  /** Accepts the agent's connection and reads `count` requests. */
  bool acceptAndReadRequests(int count);
  /** The name of the next request, or empty after the time-out or on anything but a request. */
  std::string receiveRequest(int timeoutMs = 20000);

  /** Sends the binary image of a representation as a data message; false when it could not be written or sent. */
  bool send(Representation& representation);
  /** Sends bytes as they are. */
  bool sendBytes(const std::string& bytes);

private:
  net::TCPSocket server;
  std::unique_ptr<net::TCPSocket> peer;
  int listenPort = 0;
};
} // namespace testsupport
