/*
 * Speaks to the agent's debug port over one loopback TCP connection, in either text or binary
 * form. Received bytes pass through fill into a single buffer, from which the reading methods cut
 * records or lines, or take everything. Because both forms share that buffer, a connection should
 * stay with the form it began with. Methods taking a cycle callback serve an agent loop in the
 * same process, which gets to answer only while the callback runs.
 */
#include "support/DebugClient.h"
#include "support/Sanitizers.h"
#include "support/SocketDelivery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport
{
namespace
{
using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait forever".
int millisecondsLeft(Clock::time_point end)
{
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

DebugClient::~DebugClient()
{
  close();
}

void DebugClient::close()
{
  if(fd >= 0)
    ::close(fd);
  // Marks the client as unconnected, so a second close does nothing and send and fill fail at
  // once.
  fd = -1;
  buffer.clear();
}

bool DebugClient::connectTo(int port, int timeoutMs)
{
  timeoutMs = hangLimitMs(timeoutMs);
  close();
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do // at least once, so that a time-out of 0 is one attempt
  {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connecting to a port nobody listens on yet can end in a connection to
    // itself, when the system picks that very port as the local one.
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    // Both ports are in network byte order, so they compare without conversion.
    if(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
       getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_port != address.sin_port)
    {
      // Sends short commands at once instead of holding them back until earlier data is
      // acknowledged.
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      return true;
    }
    ::close(fd);
    // The next attempt takes a new socket, since one whose connect failed is not reliably
    // reusable.
    fd = -1;
    if(Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while(Clock::now() < end);
  return false;
}

bool DebugClient::send(const std::string& bytes) const
{
  // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that would end
  // the test program. A partial send counts as failure too.
  return fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
         waitForDelivery(fd);
}

int DebugClient::fill(int timeoutMs)
{
  if(fd < 0)
    return -1;
  pollfd p{fd, POLLIN, 0};
  // A failing poll is treated like a time-out; only recv decides that the connection has ended.
  if(poll(&p, 1, timeoutMs) <= 0)
    return 0;
  char chunk[65536];
  const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
  // 0 is the orderly end by the other side. The descriptor stays open, so isConnected remains true
  // until close.
  if(n <= 0)
    return -1;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return 1;
}

void DebugClient::drain()
{
  while(fill(0) > 0)
    ;
}

bool DebugClient::receive(Record& record, int timeoutMs)
{
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while(true)
  {
    // The buffer is looked at before the socket, so a record already received is returned even
    // with a time-out of 0. With payload "abc" the length is 3 and the record takes 5 + 3 = 8
    // bytes; while only 6 are there, the loop reads on.
    if(buffer.size() >= 5)
    {
      std::int32_t length;
      // Copied because the length starts at offset 1, which is not aligned for a 32-bit read.
      std::memcpy(&length, buffer.data() + 1, 4);
      // The conversion to size_t below would turn a negative length into a huge one.
      if(length < 0)
        return false;
      if(buffer.size() >= 5 + static_cast<std::size_t>(length))
      {
        record.type = static_cast<unsigned char>(buffer[0]);
        record.payload = buffer.substr(5, static_cast<std::size_t>(length));
        buffer.erase(0, 5 + static_cast<std::size_t>(length));
        return true;
      }
    }
    if(fill(millisecondsLeft(end)) <= 0)
      return false;
  }
}

bool DebugClient::receive(const std::string& key, std::string& payload, int timeoutMs)
{
  // One deadline covers all skipped records, so a steady stream of others cannot prolong the wait.
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Record record;
  while(receive(record, millisecondsLeft(end)))
    if(record.payload.find(key) != std::string::npos)
    {
      payload = record.payload;
      return true;
    }
  return false;
}

std::string DebugClient::receiveType(int type, int timeoutMs)
{
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Record record;
  while(receive(record, millisecondsLeft(end)))
    if(record.type == type)
      return record.payload;
  return "";
}

std::vector<std::string> DebugClient::lines(int timeoutMs)
{
  if(fill(timeoutMs) > 0)
    drain();
  std::vector<std::string> complete;
  // An unfinished line stays for the next call: "a\nb" gives "a" and keeps "b".
  for(std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1))
    complete.push_back(buffer.substr(0, end));
  return complete;
}

std::string DebugClient::receiveLines(int count, int timeoutMs)
{
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while(static_cast<int>(std::count(buffer.begin(), buffer.end(), '\n')) < count && Clock::now() < end)
    if(fill(std::min(20, millisecondsLeft(end))) < 0)
      break;
  // Hands over the whole buffer, including lines beyond the count and an unfinished one.
  std::string text;
  text.swap(buffer);
  return text;
}

std::string DebugClient::ask(const std::string& commands, int count)
{
  send(commands);
  return receiveLines(count);
}

std::string DebugClient::getWhenDefined(const std::string& key)
{
  std::string reply;
  for(int i = 0; i < 100; ++i)
  {
    reply = ask("get " + key + "\n");
    // A reply without this text ends the loop, even an empty one after a time-out; after 100
    // attempts the last "undefined" reply is returned.
    if(reply.find(" undefined.") == std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return reply;
}

std::string DebugClient::askWhileCycling(const std::string& commands, const std::function<void()>& cycle, int cycles)
{
  send(commands);
  // Blocking for the reply would stall the very loop that has to produce it, so cycles and
  // non-blocking reads alternate until a line feed is in the buffer.
  for(int i = 0; i < cycles && buffer.find('\n') == std::string::npos; ++i)
  {
    cycle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    drain();
  }
  std::string reply;
  reply.swap(buffer);
  return reply;
}

std::string DebugClient::getWhenDefinedWhileCycling(const std::string& key, const std::function<void()>& cycle)
{
  std::string reply;
  for(int i = 0; i < 30; ++i)
  {
    reply = askWhileCycling("get " + key + "\n", cycle);
    if(reply.find(" undefined.") == std::string::npos)
      break;
  }
  return reply;
}

std::map<std::string, std::string> DebugClient::getRepresentations(const std::vector<std::string>& names,
                                                                   const std::function<void()>& cycle, int cycles)
{
  std::string commands;
  for(const std::string& name : names)
    commands += "get representation:" + name + "\n";
  std::map<std::string, std::string> replies;
  if(!send(commands))
    return replies;
  // The names must differ from each other: a repeated one keeps the map smaller than the list, and
  // all cycles are run.
  for(int i = 0; i < cycles && replies.size() < names.size(); ++i)
  {
    cycle();
    for(const std::string& line : lines(50))
      for(const std::string& name : names)
      {
        // The trailing space keeps a name from matching a longer one that begins with it.
        const std::string prefix = "set representation:" + name + " ";
        if(line.compare(0, prefix.size(), prefix) == 0)
          replies[name] = line.substr(prefix.size());
      }
  }
  return replies;
}

double valueOf(const std::string& text, const std::string& name, std::size_t from)
{
  const std::size_t at = text.find("[" + name + "] ", from);
  if(at == std::string::npos)
    return std::nan("");
  // The 3 covers '[', ']' and the space: in "[x] 1.5" the match is at 0 and the number starts at 0
  // + 1 + 3 = 4. Text that is not a number gives 0, not NaN.
  return std::strtod(text.c_str() + at + name.size() + 3, nullptr);
}
} // namespace testsupport
