/*
 * Adapts a stream socket to std::streambuf. Written characters gather in the put area until
 * overflow, sync or the destructor passes them to flushOutput; underflow refills the get area. The
 * socket is borrowed and has to outlive the buffer, because the destructor still sends.
 */
#include "common/communication/SocketStreamBuf.h"

#include "common/communication/Socket.h"

#include <cstring>

namespace net
{
namespace
{
// One byte stays in front of the input area for put-back.
constexpr std::size_t putBack = 1;
}

SocketStreamBuf::SocketStreamBuf(Socket* socket) : socket(socket) {}

SocketStreamBuf::~SocketStreamBuf()
{
  flushOutput();
}

void SocketStreamBuf::setPeer(const Addr& address, bool fixPeer)
{
  peer = address;
  peerFixed = fixPeer;
}

bool SocketStreamBuf::flushOutput()
{
  if(!output)
    return true;
  const char* begin = pbase();
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  std::size_t sent = 0;
  // A stream send may take fewer bytes than offered, so the rest is offered again: 8192 bytes with
  // 5000 taken leave 3192 for the next round.
  while(sent < n)
  {
    const int result = socket->send(begin + sent, n - sent, 0, Socket::RETRY);
    if(result <= 0)
      break;
    sent += static_cast<std::size_t>(result);
  }
  setp(output.get(), output.get() + bufferSize);
  return sent == n;
}

int SocketStreamBuf::sync()
{
  return flushOutput() ? 0 : -1;
}

SocketStreamBuf::int_type SocketStreamBuf::overflow(int_type c)
{
  if(!output)
  {
    output.reset(new char[bufferSize]);
    setp(output.get(), output.get() + bufferSize);
  }
  else if(!flushOutput())
    return traits_type::eof();
  if(!traits_type::eq_int_type(c, traits_type::eof()))
  {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

SocketStreamBuf::int_type SocketStreamBuf::underflow()
{
  if(gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  if(!input)
    input.reset(new char[bufferSize]);
  std::size_t kept = 0;
  // The last byte read moves to the front so that one unget works across a refill, leaving 8191
  // bytes for the receive. Before the first refill eback() is null and nothing is kept.
  if(eback() && gptr() > eback())
  {
    input[0] = *(gptr() - 1);
    kept = putBack;
  }
  const int received = socket->receive(input.get() + kept, bufferSize - kept, 0, Socket::RETRY);
  if(received <= 0)
    return traits_type::eof();
  setg(input.get(), input.get() + kept, input.get() + kept + received);
  return traits_type::to_int_type(*gptr());
}
}
