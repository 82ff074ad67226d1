/*
 * Plays the remote end of the representation protocol over a loopback TCP connection. The
 * listening socket yields one peer socket, which carries requests in and data messages out; until
 * accept() has succeeded, reading gives an empty string and sending gives false. Framing lives in
 * two free functions that the class shares with other callers.
 */
#include "support/NetworkPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "common/communication/Addr.h"
#include "framework/Representation.h"
#include "support/RoundTrip.h"

namespace testsupport
{
namespace
{
using Clock = std::chrono::steady_clock;

// Longer requests cannot name a representation: the stream is garbage.
constexpr std::size_t maxRequest = 1000;
} // namespace

std::string networkMessage(int type, const std::string& name, const std::string* image)
{
  std::string m;
  const auto putInt = [&m](std::int32_t value) { m.append(reinterpret_cast<const char*>(&value), 4); };
  // The 9 fixed bytes are total length, type and name length (4 + 1 + 4). A request for "Foo"
  // totals 12; with a 5-byte image it is 12 + 4 + 5 = 21.
  putInt(static_cast<std::int32_t>(9 + name.size() + (image ? 4 + image->size() : 0)));
  m += static_cast<char>(type);
  putInt(static_cast<std::int32_t>(name.size()));
  m += name;
  if(image)
  {
    putInt(static_cast<std::int32_t>(image->size()));
    m += *image;
  }
  return m;
}

std::string receiveNetworkMessage(net::TCPSocket& socket, int timeoutMs, std::size_t minSize, std::size_t maxSize)
{
  std::string bytes;
  std::size_t wanted = 4;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while(bytes.size() < wanted && Clock::now() < end)
  {
    if(!socket.canRead(20000))
      continue;
    char chunk[65536];
    // Asking for no more than the missing bytes leaves the start of a following message in the
    // socket for the next call.
    const int n = socket.receive(chunk, std::min(sizeof(chunk), wanted - bytes.size()), 0, net::Socket::SINGLE_ATTEMPT);
    if(n <= 0)
      return "";
    bytes.append(chunk, static_cast<std::size_t>(n));
    // With the length field complete, the target grows from 4 to the whole message; the range
    // check comes first, so a garbage length ends the read.
    if(bytes.size() == 4)
    {
      std::int32_t total;
      std::memcpy(&total, bytes.data(), 4);
      if(total < 0 || static_cast<std::size_t>(total) < minSize || static_cast<std::size_t>(total) > maxSize)
        return "";
      wanted = static_cast<std::size_t>(total);
    }
  }
  return bytes.size() == wanted ? bytes : "";
}

NetworkPeer::NetworkPeer()
{
  server.setReuseAddress(true);
  // Port 0 lets the system pick a free port, so the number can only be read back after binding.
  server.bind(net::Addr(0, "127.0.0.1"));
  server.listen(1);
  listenPort = server.getLocalAddress().getPort();
}

bool NetworkPeer::accept(int timeoutMs)
{
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while(!peer && Clock::now() < end)
    if(server.canRead(20000))
    {
      net::Addr from;
      peer.reset(server.accept(from));
    }
  if(!peer)
    return false;
  const int on = 1;
  setsockopt(peer->getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return true;
}

bool NetworkPeer::acceptAndReadRequests(int count)
{
  if(!accept())
    return false;
  for(int i = 0; i < count; ++i)
    if(receiveRequest().empty())
      return false;
  return true;
}

std::string NetworkPeer::receiveRequest(int timeoutMs)
{
  if(!peer)
    return "";
  // The minimum of 9 makes the type byte at offset 4 and the name at offset 9 safe to access.
  const std::string request = receiveNetworkMessage(*peer, timeoutMs, 9, maxRequest);
  return !request.empty() && request[4] == 1 ? request.substr(9) : "";
}

bool NetworkPeer::send(Representation& representation)
{
  const std::string image = imageOf(representation);
  if(image.empty())
    return false;
  return sendBytes(networkMessage(0, representation.getName(), &image));
}

bool NetworkPeer::sendBytes(const std::string& bytes)
{
  // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that would end
  // the test program. A partial send also counts as failure.
  return peer && peer->send(bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<int>(bytes.size());
}
} // namespace testsupport
