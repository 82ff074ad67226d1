/*
 * Opens stream sockets and turns pending connections into socket objects. The public constructors
 * call open() first, so that bind and connect find a descriptor; accept wraps the one the system
 * returns.
 */
#include "common/communication/TCPSocket.h"

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"

#include <cerrno>
#include <sys/socket.h>

namespace net
{
TCPSocket::TCPSocket()
{
  open();
}

TCPSocket::TCPSocket(const Addr& local)
{
  open();
  bind(local);
}

TCPSocket::TCPSocket(const Addr& local, const Addr& remote)
{
  open();
  bind(local);
  connect(remote);
}

TCPSocket::TCPSocket(Adopt, int fd)
{
  adopt(fd);
}

void TCPSocket::open()
{
  openDescriptor(SOCK_STREAM, 0);
}

void TCPSocket::listen(int backlog)
{
  if(::listen(getDescriptor(), backlog) < 0)
    throw ListenErr(errno);
}

TCPSocket* TCPSocket::accept(Addr& from)
{
  socklen_t length = sizeof(sockaddr_in);
  const int fd = ::accept(getDescriptor(), reinterpret_cast<sockaddr*>(&from.get()), &length);
  if(fd < 0)
    return nullptr;
  // The system call has overwritten the raw address, so host text belonging to the earlier one
  // must go.
  from.clearHost();
  return new TCPSocket(Adopt{}, fd);
}
}
