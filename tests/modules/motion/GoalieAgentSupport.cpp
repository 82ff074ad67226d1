/*
 * Stands in for the programs around an agent process: it builds the agent's options and perception
 * texts, parses effector replies, and holds two kinds of TCP connection, a debug client and a
 * listening remote peer. A RemoteProgram picks its port on construction, so it has to exist before
 * that port can go into the options; acceptAndReadRequests must then succeed before its send can
 * deliver anything. The sockets use the loopback address, and waits for a connection or for
 * incoming bytes end at a deadline, with failure returned as false.
 */
#include "GoalieAgentSupport.h"

#include "common/communication/Addr.h"
#include "modules/simulation/SimSparkSend.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace goalietest
{
namespace
{
const char* const perceptorNames[22] = {"hj1",  "hj2",  "laj1", "laj2", "laj3", "laj4", "raj1", "raj2",
                                        "raj3", "raj4", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6",
                                        "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"};
} // namespace

// The zeroed address leaves the port at 0, so bind lets the system pick an unused one, and
// getsockname reads the choice back.
int freeLoopbackPort()
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::vector<std::string> agentOptions(int serverPort, int debugPort, int remotePort)
{
  return {"-v",
          "-c",
          "SimSparkConnection.ip=127.0.0.1",
          "-c",
          "SimSparkConnection.port=" + std::to_string(serverPort),
          "-c",
          "DebugModule.port=" + std::to_string(debugPort),
          "-c",
          "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()),
          "-c",
          "NetworkModule.remoteHost=127.0.0.1",
          "-c",
          "NetworkModule.remotePort=" + std::to_string(remotePort),
          "-c",
          "NetworkModule.debugProcess=main"};
}

std::string perception(double time, const std::map<std::string, double>& angles)
{
  char text[200];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 1) (team left) (t 0.00) (pm PlayOn))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time);
  std::string message = text;
  for(const char* name : perceptorNames)
  {
    const auto found = angles.find(name);
    // A joint missing from the map is reported as 0.00, so the message carries all 22 joints
    // whatever the caller passes.
    std::snprintf(text, sizeof(text), "(HJ (n %s) (ax %.2f))", name, found == angles.end() ? 0.0 : found->second);
    message += text;
  }
  return message;
}

std::map<std::string, double> effectors(const std::string& frame)
{
  std::map<std::string, double> values;
  for(const char* prefix : SimSparkSend::effectorNames)
  {
    // An effector absent from the frame gets no entry, which keeps it distinct from one commanded
    // to 0.
    const std::size_t at = frame.find(prefix);
    if(at == std::string::npos)
      continue;
    // Drops the first and last character of the prefix: "(he1 " would give "he1". The number is
    // then read from just behind the whole prefix.
    const std::string name(prefix + 1, std::strlen(prefix) - 2);
    values[name] = std::strtod(frame.c_str() + at + std::strlen(prefix), nullptr);
  }
  return values;
}

DebugLines::~DebugLines()
{
  if(fd >= 0)
    close(fd);
}

bool DebugLines::connectTo(int port, int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while(std::chrono::steady_clock::now() < end)
  {
    // Each attempt needs a fresh socket, because one whose connect failed cannot portably be
    // reused.
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      return true;
    close(fd);
    // Back to -1, so that the destructor does not close the same descriptor again after a timeout.
    fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool DebugLines::send(const std::string& line) const
{
  const std::string bytes = line + "\n";
  // A partial write counts as failure. MSG_NOSIGNAL turns a closed connection into an error return
  // instead of a SIGPIPE that would end the test process.
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

RemoteProgram::RemoteProgram()
{
  server.setReuseAddress(true);
  // Port 0 again leaves the choice to the system, so the real number is known only after the bind.
  server.bind(net::Addr(0, "127.0.0.1"));
  server.listen(1);
  port = server.getLocalAddress().getPort();
}

bool RemoteProgram::acceptAndReadRequests(int count)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while(!peer && std::chrono::steady_clock::now() < end)
    if(server.canRead(20000))
    {
      net::Addr from;
      peer.reset(server.accept(from));
    }
  if(!peer)
    return false;
  const int on = 1;
  // Sends small messages at once instead of holding them back until earlier data is acknowledged.
  setsockopt(peer->getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  // Each request: int32 total length (including itself), type 1, name.
  for(int i = 0; i < count; ++i)
  {
    std::int32_t total = 0;
    // The total counts its own four bytes, so a total of 9 leaves 5 to read: the type and four
    // more. The limits are checked before the total sizes the buffer.
    if(!receive(&total, 4) || total < 9 || total > 1000)
      return false;
    std::string rest(static_cast<std::size_t>(total - 4), '\0');
    if(!receive(rest.data(), rest.size()) || rest[0] != 1)
      return false;
  }
  return true;
}

bool RemoteProgram::send(Representation& representation)
{
  // int32 total length, type 0, int32 name length, name, int32 image length, image (host byte order).
  char image[4096];
  const int size = representation.writeToBufferChecked(image, sizeof(image));
  if(size <= 0 || !peer)
    return false;
  const std::string name = representation.getName();
  std::string message;
  const auto putInt = [&message](std::int32_t value) { message.append(reinterpret_cast<const char*>(&value), 4); };
  // A 12-character name with a 96-byte image gives 4 + 1 + 4 + 12 + 4 + 96 = 121.
  putInt(static_cast<std::int32_t>(4 + 1 + 4 + name.size() + 4 + static_cast<std::size_t>(size)));
  message += '\0';
  putInt(static_cast<std::int32_t>(name.size()));
  message += name;
  putInt(size);
  message.append(image, static_cast<std::size_t>(size));
  return peer->send(message.data(), message.size(), MSG_NOSIGNAL) == static_cast<int>(message.size());
}

bool RemoteProgram::receive(void* data, std::size_t size)
{
  char* bytes = static_cast<char*>(data);
  std::size_t received = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // TCP may deliver a message in pieces, so reading goes on behind the bytes already stored until
  // the size is complete or five seconds have passed.
  while(received < size && std::chrono::steady_clock::now() < end)
  {
    if(!peer->canRead(20000))
      continue;
    const int n = peer->receive(bytes + received, size - received, 0, net::Socket::SINGLE_ATTEMPT);
    if(n <= 0)
      return false;
    received += static_cast<std::size_t>(n);
  }
  return received == size;
}
} // namespace goalietest
