/*
 * Runs one worker thread that polls a wake pipe together with a single socket: the listener while
 * no client is connected, the client's own socket otherwise. Bytes from the client are cut into
 * frames, recorded and, while scripted replies remain, answered at once. Test threads read the
 * records and write to the client under the same mutex, and their waits sleep on one condition
 * variable, notified when a client comes or goes and when input has been handled. While the worker
 * runs, it alone closes the client descriptor; closeConnection() only shuts the stream down and
 * waits for it.
 */
#include "support/FakeSimServer.h"
#include "support/Sanitizers.h"
#include "support/ServerFrames.h"
#include "support/SocketDelivery.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{
FakeSimServer::FakeSimServer()
{
  listenFd = listenOnLoopback(4, listenPort, "FakeSimServer");
  // The destructor does not run when a constructor throws, so the listener has to be closed by
  // hand here.
  if(pipe2(wakeFds, O_CLOEXEC) < 0)
  {
    ::close(listenFd);
    throw std::runtime_error("FakeSimServer: pipe failed");
  }
  // Started last, because run() uses the listener and the pipe at once.
  worker = std::thread(&FakeSimServer::run, this);
}

FakeSimServer::~FakeSimServer()
{
  // Set before the byte is written: the worker woken by it returns to the loop condition and must
  // find the flag there. The descriptors are closed only after the join, as run() polls them until
  // then.
  stopping = true;
  const char byte = 0;
  (void)!::write(wakeFds[1], &byte, 1);
  worker.join();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if(clientFd >= 0)
      ::close(clientFd);
    clientFd = -1;
  }
  ::close(listenFd);
  ::close(wakeFds[0]);
  ::close(wakeFds[1]);
}

std::string FakeSimServer::frame(const std::string& text)
{
  return testsupport::frame(text);
}

void FakeSimServer::dropClient()
{
  // Called with the mutex held, by the worker thread only, so that the
  // descriptor is never closed under a poll that still uses it.
  if(clientFd >= 0)
    ::close(clientFd);
  clientFd = -1;
  // Otherwise a half-received frame would be put in front of the next connection's first bytes.
  // Recorded frames and the connection count stay.
  pending.clear();
  changed.notify_all();
}

void FakeSimServer::run()
{
  char buffer[65536];
  while(!stopping)
  {
    pollfd entries[2];
    entries[0] = {wakeFds[0], POLLIN, 0};
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex);
      fd = clientFd;
    }
    // With a client connected the listener is not polled, so a second client waits in the backlog
    // until the first is dropped.
    entries[1] = {fd >= 0 ? fd : listenFd, POLLIN, 0};
    // Polls without the mutex, so that tests can send and look at the records meanwhile.
    const int result = ::poll(entries, 2, 200);
    if(result < 0 && errno != EINTR)
      break;
    if(result <= 0)
      continue;
    if(entries[0].revents)
    {
      char drain[64];
      (void)!::read(wakeFds[0], drain, sizeof(drain));
      continue; // re-read the client descriptor before polling again
    }
    if(!entries[1].revents)
      continue;
    if(fd < 0)
    {
      const int accepted = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if(accepted >= 0)
      {
        // Without this, a small write could be held back while an earlier one is unacknowledged.
        const int one = 1;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::lock_guard<std::mutex> lock(mutex);
        clientFd = accepted;
        ++connections;
        changed.notify_all();
      }
      continue;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    std::lock_guard<std::mutex> lock(mutex);
    // Zero is the end of the stream and a negative result an error; both end the connection,
    // except for an interrupted call, which is tried again.
    if(n <= 0)
    {
      if(n < 0 && errno == EINTR)
        continue;
      dropClient();
      continue;
    }
    handleInput(buffer, static_cast<std::size_t>(n));
  }
}

void FakeSimServer::handleInput(const char* data, std::size_t n)
{
  if(ignoring)
  {
    // Counts raw bytes, length words included: a frame with a 10-character text adds 14.
    ignoredBytes += n;
    changed.notify_all();
    return;
  }
  pending.append(data, n);
  // The callback runs with the mutex already held by run(), so it answers through writeAll();
  // send() would lock the mutex a second time and hang.
  const bool wellFormed = takeFrames(pending, [this](std::string text) {
    received.push_back(std::move(text));
    if(!replies.empty())
    {
      const std::string reply = frame(replies.front());
      replies.pop_front();
      writeAll(reply.data(), reply.size());
    }
  });
  if(!wellFormed)
  {
    dropClient();
    return;
  }
  changed.notify_all();
}

// The caller must hold the mutex, which keeps frames from different threads from mixing. A false
// result can leave part of the data sent.
bool FakeSimServer::writeAll(const char* data, std::size_t n)
{
  if(clientFd < 0)
    return false;
  while(n > 0)
  {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would by default
    // end the whole test program.
    const ssize_t sent = ::send(clientFd, data, n, MSG_NOSIGNAL);
    if(sent < 0 && errno == EINTR)
      continue;
    if(sent <= 0)
      return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool FakeSimServer::waitForConnection(int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(hangLimitMs(timeoutMs)), [this] { return clientFd >= 0; });
}

bool FakeSimServer::isConnected() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return clientFd >= 0;
}

int FakeSimServer::connectionCount() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return connections;
}

bool FakeSimServer::waitForDisconnect(int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  // Also true at once when no client has connected yet.
  return changed.wait_for(lock, std::chrono::milliseconds(hangLimitMs(timeoutMs)), [this] { return clientFd < 0; });
}

bool FakeSimServer::waitForFrames(std::size_t count, int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  // Counts the frames still held, so clearFrames() starts the count again from zero.
  return changed.wait_for(lock, std::chrono::milliseconds(hangLimitMs(timeoutMs)), [&] { return received.size() >= count; });
}

std::vector<std::string> FakeSimServer::frames() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return received;
}

std::size_t FakeSimServer::frameCount() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return received.size();
}

void FakeSimServer::clearFrames()
{
  std::lock_guard<std::mutex> lock(mutex);
  received.clear();
}

bool FakeSimServer::waitForFramesContaining(const std::string& part, std::size_t count, int timeoutMs,
                                            std::string* frame)
{
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(hangLimitMs(timeoutMs)), [&] {
    // The loop below raises found before comparing and could never match a count of 0.
    if(count == 0)
      return true;
    std::size_t found = 0;
    for(const std::string& text : received)
      if(text.find(part) != std::string::npos && ++found == count)
      {
        if(frame)
          *frame = text;
        return true;
      }
    return false;
  });
}

std::string FakeSimServer::exchange(const std::string& text, const std::function<void()>& meanwhile, int timeoutMs)
{
  // Taken before sending, so that a quick answer is not mistaken for an earlier frame.
  const std::size_t before = frameCount();
  // The first message of a connection is answered by the init message, which
  // ends in its "(syn)"; one that names the player also runs a cycle.
  const bool cycles = text.find("(unum") != std::string::npos;
  // With one frame recorded, a text naming the player expects 3 and returns received[2], skipping
  // the init message in received[1]; with 5 recorded it expects 6 and returns received[5]. The
  // frames must not be cleared during a connection that uses this, since both the test for 1 and
  // the index count from the start of the list.
  const std::size_t expected = before + (before == 1 && cycles ? 2 : 1);
  if(!send(text))
    return "(not sent)";
  if(meanwhile)
    meanwhile();
  if(!waitForFrames(expected, timeoutMs))
    return "(no answer)";
  std::lock_guard<std::mutex> lock(mutex);
  return received[expected - 1];
}

bool FakeSimServer::send(const std::string& text)
{
  return sendRaw(frame(text));
}

bool FakeSimServer::sendSplit(const std::string& text, std::size_t bodyBytes, int pauseMs)
{
  const std::string whole = frame(text);
  // For a 10-character text and bodyBytes 3, 7 bytes go first and 7 after the pause. A bodyBytes
  // of 50 is cut to 10, so all 14 go at once and the second write is skipped.
  const std::size_t first = 4 + (bodyBytes < text.size() ? bodyBytes : text.size());
  if(!sendRaw(whole.substr(0, first)))
    return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  return first == whole.size() || sendRaw(whole.substr(first));
}

bool FakeSimServer::sendTwoInOneWrite(const std::string& first, const std::string& second)
{
  return sendRaw(frame(first) + frame(second));
}

bool FakeSimServer::sendRaw(const std::string& bytes)
{
  std::lock_guard<std::mutex> lock(mutex);
  return writeAll(bytes.data(), bytes.size());
}

void FakeSimServer::setReplies(const std::vector<std::string>& texts)
{
  std::lock_guard<std::mutex> lock(mutex);
  replies.assign(texts.begin(), texts.end());
}

bool FakeSimServer::waitForDelivery(int timeoutMs)
{
  int descriptor;
  {
    std::lock_guard<std::mutex> lock(mutex);
    descriptor = clientFd;
  }
  return descriptor >= 0 && testsupport::waitForDelivery(descriptor, timeoutMs);
}

bool FakeSimServer::waitForIgnoredBytes(std::size_t count, int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(hangLimitMs(timeoutMs)), [&] { return ignoredBytes >= count; });
}

void FakeSimServer::setIgnoreFrames(bool ignore)
{
  std::lock_guard<std::mutex> lock(mutex);
  ignoring = ignore;
  ignoredBytes = 0;
  // A frame begun under the old setting is dropped, so later bytes are not taken for its rest.
  pending.clear();
}

void FakeSimServer::closeConnection()
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    if(clientFd < 0)
      return;
    // The worker sees the end of stream and closes the descriptor itself.
    ::shutdown(clientFd, SHUT_RDWR);
  }
  // Called after the lock is released, because the worker needs the mutex to drop the client.
  waitForDisconnect(20000);
}
}
