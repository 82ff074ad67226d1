#include "support/LoopbackPorts.h"

#include <exception>

#include "common/communication/Addr.h"

namespace testsupport
{
int freeLoopbackPort()
{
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
