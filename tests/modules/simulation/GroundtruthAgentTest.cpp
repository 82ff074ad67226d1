// Ground truth in place of self-localisation, in the real agent: switched on
// from the command line, fed by a fake simulation server and read over the
// debug port.

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/SocketDelivery.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const char* const truthModules = "[main]\n"
                                 // First, so that a command it reads at the start of a cycle
                                 // is answered with what the previous cycle published.
                                 "DebugModule\n"
                                 "SimSparkConnection ServerMessage\n"
                                 "Parser PlayerInfo\n"
                                 "Parser Groundtruth\n"
                                 "GroundtruthModule RobotPose\n";

std::string perception(int cycle)
{
  char text[256];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 3) (team right) (t 0.00) (pm BeforeKickOff))"
                "(GT (mypos (pose 1 2 0.5)) (B (0 0 0.04)))",
                10.0 + 0.02 * cycle);
  return text;
}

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

// A developer tool on the debug port, in binary mode: reads the payload of
// the next record of a type.
class TruthDebugClient
{
public:
  ~TruthDebugClient()
  {
    if(fd >= 0)
      close(fd);
  }

  bool connectTo(int port, int timeoutMs)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while(std::chrono::steady_clock::now() < end)
    {
      fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return true;
      close(fd);
      fd = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Returns once the agent's side has the bytes, so that its next poll reads them.
  bool send(const std::string& bytes) const
  {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
           testsupport::waitForDelivery(fd);
  }

  // Records are a type byte, a 4-byte host-order length and the payload.
  bool receive(int& type, std::string& payload, int timeoutMs)
  {
    while(true)
    {
      if(buffer.size() >= 5)
      {
        std::int32_t length;
        std::memcpy(&length, buffer.data() + 1, 4);
        if(length < 0)
          return false;
        if(buffer.size() >= 5 + static_cast<std::size_t>(length))
        {
          type = static_cast<unsigned char>(buffer[0]);
          payload = buffer.substr(5, static_cast<std::size_t>(length));
          buffer.erase(0, 5 + static_cast<std::size_t>(length));
          return true;
        }
      }
      pollfd p{fd, POLLIN, 0};
      if(poll(&p, 1, timeoutMs) <= 0)
        return false;
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if(n <= 0)
        return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

private:
  int fd = -1;
  std::string buffer;
};

int countCycles(const std::string& output)
{
  int n = 0;
  const std::string line = "main thread timing";
  for(std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
    ++n;
  return n;
}
} // namespace

TEST(GroundtruthAgent, RightSideTruthBecomesTheRobotPoseInTheTeamFrame)
{
  FakeSimServer server;
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", truthModules);
  const int debugPort = freeLoopbackPort();
  agent.start({"-v", "-c", "Parser.parseGroundtruth=1", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
               "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
               "DebugModule.port=" + std::to_string(debugPort)});
  ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(1));

  const auto waitForCycles = [&](int cycles) {
    // A generous deadline: a loaded machine may run a cycle late.
    for(const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::chrono::steady_clock::now() < deadline;)
    {
      if(countCycles(agent.output()) >= cycles)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(server.send(perception(1)));
  ASSERT_TRUE(waitForCycles(1)) << agent.output();

  TruthDebugClient client;
  ASSERT_TRUE(client.connectTo(debugPort, 20000)) << agent.output();
  ASSERT_TRUE(client.send(std::string(1, '\0') + "get representation:RobotPose\n"));

  // The debug module takes the connection and the command at the start of a
  // cycle and answers at the start of a later one: feed cycles until it has.
  std::string pose;
  int type = -1;
  std::string payload;
  for(int cycle = 2; cycle < 12 && pose.empty(); ++cycle)
  {
    ASSERT_TRUE(server.send(perception(cycle)));
    ASSERT_TRUE(waitForCycles(cycle)) << agent.output();
    while(pose.empty() && client.receive(type, payload, 50))
      if(type == 0 && payload.find("representation:RobotPose") != std::string::npos)
        pose = payload;
  }
  // (1, 2, 0.5) in the server frame is (-1, -2, 0.5 + pi) for the right side.
  EXPECT_NE(pose.find("[pose] {[rotation] 3.641593 [x] -1.000000 [y] -2.000000 }"), std::string::npos) << pose;
  EXPECT_NE(pose.find("[confidence] 1.000000"), std::string::npos) << pose;

  agent.sendSignal(SIGINT);
  server.send(perception(20));
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 0);
}
