#pragma once

#include <atomic>
#include <cstddef>

namespace net
{
class Addr;

/**
 * IPv4 socket base. Set-up failures throw (NetExceptions.h); transfers never
 * throw and report through their results. A closed socket has descriptor -1.
 */
class Socket
{
public:
  /** How transfers treat interruptions. */
  enum CheckingType
  {
    RETRY = 0,         // repeat a send on EAGAIN/EINTR, a receive on EINTR
    SINGLE_ATTEMPT = 1 // exactly one system call
  };

  virtual ~Socket();

  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  /** Accepts one connection; the base throws AcceptErr(EOPNOTSUPP). */
  virtual Socket* accept(Addr& from);

  /** Creates the descriptor (closing any previous one), marked close-on-exec; throws OpenErr. */
  virtual void open() = 0;

  void bind(const Addr& address);    // throws BindErr
  void connect(const Addr& address); // throws ConnectErr; sets the connected flag
  /**
   * As connect, but the wait for the peer (up to the system's time-out) looks
   * at `stop` every `sliceMs` milliseconds and gives up with ConnectErr(EINTR)
   * once it is set: a signal reaches only one thread, not the one connecting.
   */
  void connect(const Addr& address, const std::atomic<bool>& stop, int sliceMs);
  void close();

  bool isOpen() const { return openFlag; }
  bool isConnected() const { return connectedFlag; }
  int getDescriptor() const { return descriptor; }

  /** Address the socket is bound to; throws GetNameErr. */
  Addr getLocalAddress() const;
  /** Address of the connected peer; throws GetNameErr. */
  Addr getPeerAddress() const;

  void setNonBlocking(bool on);
  void setBroadcast(bool on);
  void setReuseAddress(bool on);
  void setMulticastTTL(unsigned char ttl);
  void joinMulticastGroup(const char* group);

  /** select for reading: with block it waits without limit, otherwise it only polls. */
  bool canRead(bool block);
  /** select for reading with a timeout in microseconds (below one second); negative waits without limit. */
  bool canRead(long timeoutUs);
  bool canRead(int timeoutUs) { return canRead(static_cast<long>(timeoutUs)); }
  bool canWrite(long timeoutUs);

  /** Stream send; the byte count or -1. */
  int send(const void* data, std::size_t size, int flags = 0, CheckingType checking = RETRY);
  /** Datagram send to an address: always one attempt; the byte count or -1. */
  int send(const void* data, std::size_t size, const Addr& to, int flags = 0, CheckingType checking = SINGLE_ATTEMPT);
  /** Stream receive; the byte count, 0 at the end of the stream, or -1. */
  int receive(void* buffer, std::size_t size, int flags = 0, CheckingType checking = RETRY);
  /** Datagram receive; writes the sender (host text emptied); the byte count or -1. */
  int receive(void* buffer, std::size_t size, Addr& from, int flags = 0, CheckingType checking = RETRY);

protected:
  Socket() = default;
  /** Creates a descriptor of the given type; shared part of open(). */
  void openDescriptor(int type, int protocol);
  /** Takes over an accepted descriptor (open and connected). */
  void adopt(int fd);

private:
  int descriptor = -1;
  bool openFlag = false;
  bool connectedFlag = false;
};
}
