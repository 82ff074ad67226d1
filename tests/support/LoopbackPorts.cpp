#include "support/LoopbackPorts.h"

#include <exception>
#include <mutex>
#include <random>

#include "common/communication/Addr.h"

namespace testsupport
{
namespace
{
// Below the system's ephemeral ports (32768 and up on Linux). A port bound to 0
// and released comes from that range, and with many tests side by side another
// test's outgoing connection can take it before the agent listens on it: the
// agent then has no debug port, or the test reaches another test's agent.
constexpr int lowestPort = 20000;
constexpr int portSpan = 12768;
} // namespace

int freeLoopbackPort()
{
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  for(int attempt = 0; attempt < 200; ++attempt)
  {
    int port;
    {
      std::lock_guard<std::mutex> lock(mutex);
      port = lowestPort + static_cast<int>(random() % portSpan);
    }
    try
    {
      net::TCPSocket probe;
      probe.bind(net::Addr(port, "127.0.0.1"));
      return port;
    }
    catch(const std::exception&)
    {
      // taken: try another
    }
  }
  net::TCPSocket probe;
  probe.bind(net::Addr(0, "127.0.0.1"));
  return probe.getLocalAddress().getPort();
}

std::vector<std::unique_ptr<net::TCPSocket>> reserveRefusingPorts(int count, int& first)
{
  for(int attempt = 0; attempt < 100; ++attempt)
  {
    net::TCPSocket probe;
    probe.bind(net::Addr(0, 0u));
    first = probe.getLocalAddress().getPort();
    probe.close();
    if(first + count > 65535)
      continue;
    std::vector<std::unique_ptr<net::TCPSocket>> sockets;
    try
    {
      for(int i = 0; i < count; ++i)
      {
        sockets.push_back(std::make_unique<net::TCPSocket>());
        sockets.back()->bind(net::Addr(first + i, 0u));
      }
      return sockets;
    }
    catch(const std::exception&)
    {
    }
  }
  first = 0;
  return {};
}
} // namespace testsupport
