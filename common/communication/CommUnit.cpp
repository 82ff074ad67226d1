#include "common/communication/CommUnit.h"

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "framework/StopFlag.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace net
{
namespace
{
// A length word beyond this cannot come from the simulation server; the stream
// is taken to be out of step and the connection is closed instead of draining.
constexpr std::uint32_t maxDrainLength = 16u * 1024u * 1024u;

// How long a wait for a frame may go on without looking at the stop flag (ms).
constexpr int stopCheckIntervalMs = 100;
}

CommUnit::CommUnit()
{
  message.reserve(maxFrameLength + 1);
}

CommUnit::~CommUnit()
{
  close();
}

void CommUnit::configure(const std::string& newHost, int newPort, int newMaxMessageLength)
{
  host = newHost;
  port = newPort;
  maxMessageLength = newMaxMessageLength;
}

bool CommUnit::connect()
{
  try
  {
    socket.bind(Addr(0, 0u));
  }
  catch(const BindErr& e)
  {
    connectError = e.getCode();
    std::printf("(CommUnit) bind failed with: %s\n", e.what());
    socket.close();
    connected = false;
    return false;
  }
  const Addr server(port, host); // HostNotFound goes to the caller
  try
  {
    socket.connect(server, stopRequested, stopCheckIntervalMs);
  }
  catch(const ConnectErr& e)
  {
    connectError = e.getCode();
    // A connect the stop cut short is no failure to report.
    if(!(connectError == EINTR && stopped()))
      std::printf("(CommUnit) connection to (%s:%d) failed with: %s\n", host.c_str(), port, e.what());
    socket.close();
    connected = false;
    return false;
  }
  connectError = 0;
  connected = true;
  return true;
}

void CommUnit::close()
{
  if(connected)
  {
    socket.close();
    connected = false;
  }
}

bool CommUnit::stopped()
{
  return stopRequested.load(std::memory_order_relaxed);
}

int CommUnit::waitReadable(int timeoutMs, bool stoppable)
{
  if(!socket.isOpen())
    return -1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for(;;)
  {
    int wait = timeoutMs;
    if(timeoutMs > 0)
    {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // Ctrl+C interrupts the wait only when it reaches this thread; another
    // thread (a process of its own, the main thread of several) is not
    // interrupted, so a long wait looks at the stop flag between slices.
    if(stoppable && (wait < 0 || wait > stopCheckIntervalMs))
      wait = stopCheckIntervalMs;
    pollfd entry{socket.getDescriptor(), POLLIN, 0};
    const int result = ::poll(&entry, 1, wait);
    if(result < 0 && errno == EINTR)
    {
      if(stoppable && stopRequested.load(std::memory_order_relaxed))
        return 0;
      continue;
    }
    if(result < 0)
      return -1;
    // A hang-up or error is reported as readable: the receive then sees it.
    if(result > 0)
      return 1;
    if(timeoutMs == 0 || (timeoutMs > 0 && Clock::now() >= deadline))
      return 0;
    if(stoppable && stopRequested.load(std::memory_order_relaxed))
      return 0;
  }
}

int CommUnit::readFully(char* destination, int n, int& got)
{
  got = 0;
  while(got < n)
  {
    // What has arrived is read at once; only a piece not there yet is waited for.
    const int received =
      socket.receive(destination + got, static_cast<std::size_t>(n - got), MSG_DONTWAIT, Socket::RETRY);
    if(received > 0)
    {
      got += received;
      continue;
    }
    if(received == 0)
      return -1;
    if(errno != EAGAIN && errno != EWOULDBLOCK)
      return -2;
    // A stop ends the wait within a frame too: the program is ending, and the
    // caller drops the connection rather than reading on out of step.
    const int ready = waitReadable(receiveTimeoutMs, true);
    if(ready <= 0)
      return ready;
  }
  return 1;
}

const std::string& CommUnit::receive(bool block)
{
  message.clear();
  // Only the wait for the start of a frame ends on a stop: within a frame the
  // rest is due at once, and leaving early would put the stream out of step.
  const int ready = waitReadable(block ? receiveTimeoutMs : 0, true);
  if(ready < 0)
  {
    close();
    return message;
  }
  if(ready == 0)
    return message;

  unsigned char word[4];
  int got = 0;
  const int wordResult = readFully(reinterpret_cast<char*>(word), 4, got);
  if(wordResult != 1)
  {
    // Without the whole length word the next bytes cannot be placed: the
    // connection is given up (a clean end of stream or a stop is not worth a message).
    if((got > 0 || wordResult == -2) && !stopped())
      std::printf("bytes read only %d !!!\n", got > 0 ? got : -1);
    close();
    return message;
  }
  const std::uint32_t length = (std::uint32_t(word[0]) << 24) | (std::uint32_t(word[1]) << 16) |
                               (std::uint32_t(word[2]) << 8) | std::uint32_t(word[3]);

  if(length > static_cast<std::uint32_t>(maxFrameLength))
  {
    std::printf("msgLen %u\n", length);
    if(length > maxDrainLength)
    {
      std::printf("(CommUnit) implausible message length from (%s:%d), closing connection\n", host.c_str(), port);
      close();
      return message;
    }
    // Drain the body so that the next frame starts in step.
    char discard[4096];
    std::uint32_t left = length;
    while(left > 0)
    {
      const int chunk = left < sizeof(discard) ? static_cast<int>(left) : static_cast<int>(sizeof(discard));
      if(readFully(discard, chunk, got) != 1)
      {
        close();
        return message;
      }
      left -= static_cast<std::uint32_t>(chunk);
    }
    return message;
  }

  message.resize(length);
  got = 0;
  const int result = length ? readFully(&message[0], static_cast<int>(length), got) : 1;
  if(result == 0)
  {
    // The rest of the frame may still come; reading on would take it for a length word.
    if(!stopped())
      std::printf("(CommUnit) message from (%s:%d) timed out after %d of %u bytes, closing connection\n",
                  host.c_str(), port, got, length);
    close();
    message.clear();
    return message;
  }
  if(result < 0)
  {
    // The peer closed or the connection broke: keep what arrived.
    close();
    message.resize(static_cast<std::size_t>(got));
  }
  message.resize(std::strlen(message.c_str()));
  return message;
}

bool CommUnit::send(const std::string& text)
{
  if(text.empty())
    return true;
  const std::size_t total = text.size() + 4;
  const std::uint32_t length = static_cast<std::uint32_t>(text.size());
  unsigned char word[4] = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                           static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
  // Length word and text go out in one system call where possible; a partial
  // send continues from where it stopped, so the frame is never cut.
  std::size_t sent = 0;
  bool failed = !socket.isOpen();
  while(!failed && sent < total)
  {
    iovec parts[2];
    int count = 0;
    if(sent < 4)
    {
      parts[count++] = {word + sent, 4 - sent};
      parts[count++] = {const_cast<char*>(text.data()), text.size()};
    }
    else
      parts[count++] = {const_cast<char*>(text.data()) + (sent - 4), total - sent};
    msghdr header{};
    header.msg_iov = parts;
    header.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t result = ::sendmsg(socket.getDescriptor(), &header, MSG_NOSIGNAL);
    if(result < 0)
    {
      if(errno == EINTR)
        continue;
      if(errno == EAGAIN || errno == EWOULDBLOCK)
      {
        pollfd entry{socket.getDescriptor(), POLLOUT, 0};
        if(::poll(&entry, 1, receiveTimeoutMs) > 0)
          continue;
      }
      failed = true;
    }
    else
      sent += static_cast<std::size_t>(result);
  }
  if(failed)
  {
    std::printf("Message not send completely (sent %d of %d bytes).\n", sent ? static_cast<int>(sent) : -1,
                static_cast<int>(total));
    // A frame cut on the wire would put the server out of step for good.
    close();
    return false;
  }
  return true;
}

void CommUnit::flushInput()
{
  static thread_local char discard[65536];
  while(socket.isOpen())
  {
    const int ready = waitReadable(0);
    if(ready < 0)
    {
      close();
      return;
    }
    if(ready == 0)
      return;
    const int received = socket.receive(discard, sizeof(discard) - 1, 0, Socket::SINGLE_ATTEMPT);
    if(received == 0)
    {
      close();
      return;
    }
    if(received < 0)
      return;
  }
}
}
