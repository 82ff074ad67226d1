#pragma once

#include "common/communication/Addr.h"

#include <memory>
#include <streambuf>

namespace net
{
class Socket;

/**
 * Standard stream buffer over a connected stream socket: reads refill an
 * 8192-byte input buffer with one receive, writes collect in an 8192-byte
 * output buffer that is sent when full, on sync and at destruction. Buffers
 * are allocated on first use.
 */
class SocketStreamBuf : public std::streambuf
{
public:
  static constexpr std::size_t bufferSize = 8192;

  explicit SocketStreamBuf(Socket* socket);
  ~SocketStreamBuf() override;

  SocketStreamBuf(const SocketStreamBuf&) = delete;
  SocketStreamBuf& operator=(const SocketStreamBuf&) = delete;

  /** The peer address; with fixPeer it is kept as given. */
  void setPeer(const Addr& address, bool fixPeer);
  const Addr& getPeer() const { return peer; }

  /** Sends what the output buffer holds; false when the send failed. */
  bool flushOutput();

protected:
  int sync() override;
  int_type underflow() override;
  int_type overflow(int_type c) override;

private:
  Socket* socket;
  Addr peer;
  bool peerFixed = false;
  std::unique_ptr<char[]> input;
  std::unique_ptr<char[]> output;
};
}
