/*
 * Wraps one IPv4 socket descriptor, which the object owns from openDescriptor() or adopt() until
 * close() or destruction. Set-up calls such as bind and connect throw exceptions carrying errno,
 * whereas the transfer calls return the system's result and leave errno for the caller. The option
 * setters ignore failures. Waiting for readiness goes through select with a time-out in
 * microseconds, except in the stoppable connect, which polls in slices.
 */
#include "common/communication/Socket.h"

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net
{
Socket::~Socket()
{
  close();
}

Socket* Socket::accept(Addr&)
{
  throw AcceptErr(EOPNOTSUPP);
}

void Socket::openDescriptor(int type, int protocol)
{
  // Releases a descriptor still held, which would leak once overwritten.
  close();
  const int fd = ::socket(AF_INET, type, protocol);
  if(fd < 0)
    throw OpenErr(errno);
  descriptor = fd;
  openFlag = true;
  if(fcntl(fd, F_SETFD, FD_CLOEXEC) < 0)
  {
    // Saved first, because close() may change errno.
    const int error = errno;
    close();
    throw OpenErr(error);
  }
}

// Takes ownership of a descriptor that is already connected; close() will close it.
void Socket::adopt(int fd)
{
  close();
  descriptor = fd;
  openFlag = true;
  connectedFlag = true;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void Socket::bind(const Addr& address)
{
  if(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address.get()), sizeof(sockaddr_in)) < 0)
    throw BindErr(errno);
}

void Socket::connect(const Addr& address)
{
  if(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address.get()), sizeof(sockaddr_in)) < 0)
    throw ConnectErr(errno);
  connectedFlag = true;
}

// Connects without blocking so that a stop is noticed after about one slice of sliceMs, even if
// the peer never answers. A stop is reported as ConnectErr with EINTR, which CommUnit::connect()
// checks together with its stop flag to keep quiet.
void Socket::connect(const Addr& address, const std::atomic<bool>& stop, int sliceMs)
{
  const int flags = fcntl(descriptor, F_GETFL);
  if(flags < 0)
    throw ConnectErr(errno);
  fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address.get()), sizeof(sockaddr_in)) < 0)
    error = errno;
  // An interrupted connect goes on in the background, as one in progress.
  while(error == EINPROGRESS || error == EINTR)
  {
    if(stop.load(std::memory_order_relaxed))
    {
      error = EINTR;
      break;
    }
    pollfd entry{descriptor, POLLOUT, 0};
    // A time-out (0) or an interrupted poll leaves error as it was, so the loop looks at the stop
    // flag and waits again.
    const int ready = ::poll(&entry, 1, sliceMs);
    if(ready < 0 && errno != EINTR)
      error = errno;
    else if(ready > 0)
    {
      // Writable only means the attempt has ended. SO_ERROR tells how: 0 leaves the loop as
      // success, ECONNREFUSED, for example, leaves it as a failure.
      socklen_t length = sizeof(error);
      if(getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        error = errno;
    }
  }
  // Restores the earlier blocking mode on success and failure alike, before any throw.
  fcntl(descriptor, F_SETFL, flags);
  if(error != 0)
    throw ConnectErr(error);
  connectedFlag = true;
}

// Can be called repeatedly: the flag ensures that a descriptor number is closed once, since the
// system may already have given it to another file.
void Socket::close()
{
  if(openFlag)
  {
    ::close(descriptor);
    descriptor = -1;
    openFlag = false;
  }
  connectedFlag = false;
}

Addr Socket::getLocalAddress() const
{
  Addr result;
  socklen_t length = sizeof(sockaddr_in);
  if(getsockname(descriptor, reinterpret_cast<sockaddr*>(&result.get()), &length) < 0)
    throw GetNameErr(errno);
  return result;
}

Addr Socket::getPeerAddress() const
{
  Addr result;
  socklen_t length = sizeof(sockaddr_in);
  if(getpeername(descriptor, reinterpret_cast<sockaddr*>(&result.get()), &length) < 0)
    throw GetNameErr(errno);
  return result;
}

void Socket::setNonBlocking(bool on)
{
  // Reads the flags first so that only O_NONBLOCK changes.
  const int flags = fcntl(descriptor, F_GETFL);
  if(flags < 0)
    return;
  fcntl(descriptor, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

void Socket::setBroadcast(bool on)
{
  const int value = on ? 1 : 0;
  setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value));
}

void Socket::setReuseAddress(bool on)
{
  const int value = on ? 1 : 0;
  setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value));
}

void Socket::setMulticastTTL(unsigned char ttl)
{
  setsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
}

void Socket::joinMulticastGroup(const char* group)
{
  ip_mreq request{};
  inet_pton(AF_INET, group, &request.imr_multiaddr);
  // INADDR_ANY leaves the choice of interface to the system.
  request.imr_interface.s_addr = htonl(INADDR_ANY);
  setsockopt(descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request));
}

namespace
{
// select on one descriptor; timeout null waits without limit.
bool ready(int fd, bool forWrite, timeval* timeout)
{
  // An fd_set has room for descriptors below FD_SETSIZE only; FD_SET beyond that would write
  // outside it. A closed socket (-1) also counts as not ready.
  if(fd < 0 || fd >= FD_SETSIZE)
    return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  const int result = select(fd + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, timeout);
  return result > 0 && FD_ISSET(fd, &set);
}

timeval* makeTimeout(long timeoutUs, timeval& storage)
{
  if(timeoutUs < 0)
    return nullptr;
  // 2500000 becomes 2 s and 500000 us; a negative value has already returned null, meaning no
  // limit.
  storage.tv_sec = timeoutUs / 1000000;
  storage.tv_usec = timeoutUs % 1000000;
  return &storage;
}
}

bool Socket::canRead(bool block)
{
  timeval poll{0, 0};
  return ready(descriptor, false, block ? nullptr : &poll);
}

bool Socket::canRead(long timeoutUs)
{
  timeval storage;
  return ready(descriptor, false, makeTimeout(timeoutUs, storage));
}

bool Socket::canWrite(long timeoutUs)
{
  timeval storage;
  return ready(descriptor, true, makeTimeout(timeoutUs, storage));
}

// Returns what one successful call took, which can be less than size. EAGAIN is retried here,
// whereas receive() hands it back, as CommUnit::readFully() needs for its own waiting.
int Socket::send(const void* data, std::size_t size, int flags, CheckingType checking)
{
  ssize_t result;
  do
    result = ::send(descriptor, data, size, flags);
  while(result < 0 && checking != SINGLE_ATTEMPT && (errno == EAGAIN || errno == EINTR));
  return static_cast<int>(result);
}

int Socket::send(const void* data, std::size_t size, const Addr& to, int flags, CheckingType)
{
  return static_cast<int>(
    ::sendto(descriptor, data, size, flags, reinterpret_cast<const sockaddr*>(&to.get()), sizeof(sockaddr_in)));
}

int Socket::receive(void* buffer, std::size_t size, int flags, CheckingType checking)
{
  ssize_t result;
  do
    result = ::recv(descriptor, buffer, size, flags);
  while(result < 0 && checking != SINGLE_ATTEMPT && errno == EINTR);
  return static_cast<int>(result);
}

int Socket::receive(void* buffer, std::size_t size, Addr& from, int flags, CheckingType checking)
{
  ssize_t result;
  do
  {
    // Set anew for each attempt, as recvfrom uses it for both input and output.
    socklen_t length = sizeof(sockaddr_in);
    result = ::recvfrom(descriptor, buffer, size, flags, reinterpret_cast<sockaddr*>(&from.get()), &length);
  } while(result < 0 && checking != SINGLE_ATTEMPT && errno == EINTR);
  // Otherwise getHost() could return the text of an earlier sender.
  from.clearHost();
  return static_cast<int>(result);
}
}
