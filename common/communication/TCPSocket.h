#pragma once

#include "common/communication/Socket.h"

namespace net
{
/** An IPv4 stream socket, opened at construction (throws OpenErr). */
class TCPSocket : public Socket
{
public:
  TCPSocket();
  /** Opens and binds; throws OpenErr or BindErr. */
  explicit TCPSocket(const Addr& local);
  /** Opens, binds and connects; throws OpenErr, BindErr or ConnectErr. */
  TCPSocket(const Addr& local, const Addr& remote);

  void open() override;

  /** Throws ListenErr. */
  void listen(int backlog);

  /**
   * One pending connection as a new open, connected socket owned by the caller,
   * with the peer written to from; null when accept fails (for example nothing
   * waits on a non-blocking listener).
   */
  TCPSocket* accept(Addr& from) override;

private:
  struct Adopt
  {
  };
  /** Wraps an accepted descriptor. */
  TCPSocket(Adopt, int fd);
};
}
