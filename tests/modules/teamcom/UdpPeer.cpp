/*
 * Binds a loopback socket, remembers its port and exchanges datagrams through it. Receiving works
 * against a steady-clock deadline, and collecting repeats it with whatever time is left.
 */
#include "UdpPeer.h"

#include <chrono>

#include "common/communication/Addr.h"

UdpPeer::UdpPeer()
{
  // Port 0 lets the system choose, so the number can only be asked for after binding.
  socket.bind(net::Addr(0, "127.0.0.1"));
  boundPort = socket.getLocalAddress().getPort();
}

UdpPeer::UdpPeer(int port)
{
  // Address reuse has to be set before bind to have an effect on it.
  socket.setReuseAddress(true);
  socket.bind(net::Addr(port, "127.0.0.1"));
  boundPort = port;
}

bool UdpPeer::sendTo(int toPort, const void* data, std::size_t size)
{
  return socket.send(data, size, net::Addr(toPort, "127.0.0.1")) == static_cast<int>(size);
}

bool UdpPeer::receive(std::vector<unsigned char>& datagram, int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while(true)
  {
    const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now()).count();
    if(left <= 0)
      return false;
    // Waits at most half a second at a time; the loop then checks the deadline again.
    if(!socket.canRead(static_cast<long>(left < 500000 ? left : 500000)))
      continue;
    // Larger than any UDP payload over IPv4, so no datagram is cut; the vector is shrunk to the
    // received size afterwards.
    datagram.resize(65536);
    net::Addr from;
    const int size = socket.receive(datagram.data(), datagram.size(), from, 0, net::Socket::SINGLE_ATTEMPT);
    if(size < 0)
      return false;
    datagram.resize(static_cast<std::size_t>(size));
    return true;
  }
}

std::vector<std::vector<unsigned char>> UdpPeer::collect(int ms)
{
  std::vector<std::vector<unsigned char>> datagrams;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::vector<unsigned char> datagram;
  while(std::chrono::steady_clock::now() < end)
  {
    const int left = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    // A remainder below 1 ms truncates to 0 and is raised to 1.
    if(receive(datagram, left > 0 ? left : 1))
      datagrams.push_back(datagram);
  }
  return datagrams;
}

int freeUdpPort()
{
  net::UDPSocket probe;
  probe.bind(net::Addr(0, 0u));
  return probe.getLocalAddress().getPort();
}
