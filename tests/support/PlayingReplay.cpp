#include "support/PlayingReplay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "support/ServerFrames.h"
#include "support/ShippedFiles.h"

namespace testsupport
{
namespace
{
bool isTeamInfo(const std::string& message)
{
  return message.find("(unum") != std::string::npos &&
         (message.find("(team left)") != std::string::npos || message.find("(team right)") != std::string::npos);
}

/** Moves `size` bytes, `move(done)` sending or receiving the rest from offset done; false when the connection ended. */
template <class Move> bool moveAll(std::size_t size, Move move)
{
  std::size_t done = 0;
  while(done < size)
  {
    const ssize_t n = move(done);
    if(n < 0 && errno == EINTR)
      continue;
    if(n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const std::string& bytes)
{
  return moveAll(bytes.size(), [&](std::size_t done) {
    return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
  });
}

bool readAll(int fd, char* buffer, std::size_t size)
{
  return moveAll(size, [&](std::size_t done) { return ::recv(fd, buffer + done, size - done, 0); });
}

/** The shipped server connection's settings with the stand-in's port. */
std::string connectionSettings(int port)
{
  std::string settings;
  const std::string shipped = shippedFile("config/SimSparkConnection.cfg");
  for(std::size_t begin = 0; begin < shipped.size();)
  {
    std::size_t end = shipped.find('\n', begin);
    end = end == std::string::npos ? shipped.size() : end + 1;
    const std::string line = shipped.substr(begin, end - begin);
    settings += line.compare(0, 5, "port=") == 0 ? "port=" + std::to_string(port) + "\n" : line;
    begin = end;
  }
  return settings;
}
} // namespace

std::uint64_t fnv1a64(const std::string& text)
{
  std::uint64_t hash = 14695981039346656037ull;
  for(const char c : text)
  {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

PlayingReplay::PlayingReplay(const std::vector<std::string>& messages)
  : theHarness(shippedFile("config/modules.cfg")), monitorPlugin(&theHarness.controller())
{
  theHarness.addPlugin(&monitorPlugin);
  std::size_t first = 0;
  while(first < messages.size() && !isTeamInfo(messages[first]))
    ++first;
  for(std::size_t i = first; i < messages.size(); ++i)
    frames.push_back(frame(messages[i]));
  // Larger than any answer: a 24-joint effector message with say and beam is well below 1 kB.
  text.reserve(65536);
}

PlayingReplay::~PlayingReplay()
{
  // Closing the server's end first lets a cycle that still waits give up.
  if(server >= 0)
    ::close(server);
  theHarness.stop();
  if(listener >= 0)
    ::close(listener);
}

bool PlayingReplay::start()
{
  if(frames.empty())
  {
    failure = "no recorded message names the player's team";
    return false;
  }
  int port = 0;
  listener = listenOnLoopback(1, port, "the replayed game");
  // A cycle that neither connects nor answers fails the replay instead of hanging it.
  const timeval patience{20, 0};
  setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
  for(const char* folder : {"config", "actions", "Kicks", "motions"})
    copyShipped(folder, theHarness.workDir());
  theHarness.writeFile("config/SimSparkConnection.cfg", connectionSettings(port));
  theHarness.enableLog(false);
  if(!theHarness.init())
  {
    failure = "the shipped module configuration could not be set up";
    return false;
  }
  // The first cycle connects and waits for the server's first message, so the
  // stand-in's side of the greeting runs beside it; every later cycle finds
  // its message waiting in the socket.
  std::string scene, init;
  std::thread greeting([&] {
    server = ::accept(listener, nullptr, nullptr);
    if(server >= 0)
      setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    if(server >= 0 && readFrame(scene))
      writeAll(server, frames[0]);
  });
  theHarness.runCycles(1);
  greeting.join();
  if(server < 0 || scene.compare(0, 7, "(scene ") != 0)
  {
    failure = "the agent did not connect with its scene message";
    return false;
  }
  const int noDelay = 1;
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
  if(!readFrame(init) || init.compare(0, 6, "(init ") != 0 || !readFrame(text))
  {
    failure = "the agent did not answer the first message with init and effectors";
    return false;
  }
  return true;
}

const std::string& PlayingReplay::answer(std::size_t i)
{
  text.clear();
  if(!writeAll(server, frames[i % frames.size()]))
    return text;
  theHarness.runCycles(1);
  if(!readFrame(text))
    text.clear();
  return text;
}

bool PlayingReplay::readFrame(std::string& into)
{
  std::uint32_t length = 0;
  if(!readAll(server, reinterpret_cast<char*>(&length), sizeof(length)))
    return false;
  into.resize(ntohl(length));
  return readAll(server, into.data(), into.size());
}
} // namespace testsupport
