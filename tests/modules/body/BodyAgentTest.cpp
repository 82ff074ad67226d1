// The body modules in the real agent, fed by a fake simulation server on a
// loopback port and read over the debug port.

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
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const char* const bodyModules = "[main]\n"
                                // First, so that its poll at the start of a cycle sends what
                                // the previous cycle published.
                                "DebugModule\n"
                                "SimSparkConnection ServerMessage\n"
                                "SimSparkConnection SimsparkInfo\n"
                                "Parser FrameInfo\n"
                                "Parser PlayerInfo\n"
                                "Parser Gamestate\n"
                                "Parser SimSparkLinePercept\n"
                                "Parser BallPerceptPolar\n"
                                "Parser FlagPercept\n"
                                "Parser GoalPercept\n"
                                "Parser RobotPartPercept\n"
                                "Parser SensorData\n"
                                "Parser ForceData\n"
                                "Parser FSRData\n"
                                "Parser HearMessage\n"
                                "Parser JointData\n"
                                "RobotModelProvider FKModel\n"
                                "TorsoAngleEstimator TorsoAngles\n"
                                "TorsoAngleEstimator UprightVec\n"
                                "GroundContactDetector GroundContactState\n"
                                "TorsoPoseProvider TorsoPose\n"
                                "TorsoPoseProvider Odometry\n"
                                "FallDetector FallState\n"
                                "PolarBallPerceptConverter BallPercept\n";

// A standing robot: all joints 0, gravity on the accelerometer and, when
// asked, 2 kgf on each foot.
std::string perception(int cycle, bool feet)
{
  char time[64];
  std::snprintf(time, sizeof(time), "(time (now %.2f))", 10.0 + 0.02 * cycle);
  std::string text = time;
  text += "(GS (unum 3) (team left) (t 0.00) (pm BeforeKickOff))";
  text += "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))";
  for(const char* joint : {"hj1", "hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
                           "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    text += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  if(feet)
    text += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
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

// A developer tool on the debug port, in binary mode.
class DebugClient
{
public:
  ~DebugClient()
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

  struct Record
  {
    int type;
    std::string payload;
  };

  // The next binary record (type byte, 4-byte host-order length, payload).
  bool receive(Record& record, int timeoutMs)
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
          record.type = static_cast<unsigned char>(buffer[0]);
          record.payload = buffer.substr(5, static_cast<std::size_t>(length));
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
} // namespace

TEST(BodyAgent, StandingRobotOverTheDebugPortAndInItsFiles)
{
  FakeSimServer server;
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", bodyModules);
  const int debugPort = freeLoopbackPort();
  agent.start({"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
               "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
               "DebugModule.port=" + std::to_string(debugPort)});
  ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(1));

  DebugClient client;
  ASSERT_TRUE(client.connectTo(debugPort, 20000)) << agent.output();
  // Accepted at the start of cycle 2, together with the commands: from then on
  // every cycle's contact comes as one watch record, sent at the start of the
  // next cycle.
  ASSERT_TRUE(client.send(std::string(1, '\0') + "watch representation:GroundContactState\n"
                                                  "get representation:FKModel\n"));

  // The connection keeps only the newest of several waiting messages, so each
  // is sent once the previous cycle has got past the torso pose provider.
  const std::string logLine = "[TorsoPoseProvider] torso angleX = 0.000  angleY = 0.000\n";
  const auto waitForCycles = [&](int cycles) {
    // A generous deadline: a loaded machine may run a cycle late.
    for(const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::chrono::steady_clock::now() < deadline;)
    {
      const std::string output = agent.output();
      int count = 0;
      for(std::size_t at = output.find(logLine); at != std::string::npos; at = output.find(logLine, at + 1))
        ++count;
      if(count >= cycles)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };

  // Cycle 1 without foot force: the smoothed load stays 0.
  ASSERT_TRUE(server.send(perception(0, false)));
  ASSERT_TRUE(waitForCycles(1)) << agent.output();
  const int loadedCycles = 6;
  for(int cycle = 1; cycle <= loadedCycles; ++cycle)
  {
    ASSERT_TRUE(server.send(perception(cycle, true)));
    ASSERT_TRUE(waitForCycles(cycle + 1)) << agent.output();
  }

  std::vector<std::string> contact;
  std::string fkModel;
  DebugClient::Record record;
  while(contact.size() < loadedCycles && client.receive(record, 20000))
  {
    if(record.type == 1 && record.payload.find("representation:GroundContactState") != std::string::npos)
      contact.push_back(record.payload);
    else if(record.type == 0 && record.payload.find("set representation:FKModel") != std::string::npos)
      fkModel = record.payload;
  }
  ASSERT_EQ(contact.size(), static_cast<std::size_t>(loadedCycles)) << agent.output();
  for(int i = 0; i < loadedCycles; ++i)
    EXPECT_NE(contact[static_cast<std::size_t>(i)].find(i < 4 ? "[contact] false" : "[contact] true"),
              std::string::npos)
      << "loaded cycle " << i + 1 << ": " << contact[static_cast<std::size_t>(i)];
  EXPECT_NE(fkModel.find("[totalMass] 4.607100 "), std::string::npos) << fkModel;
  EXPECT_NE(fkModel.find("[centerOfMass] {[x] 0.016279 [y] 0.000000 [z] -0.078405 }"), std::string::npos) << fkModel;

  agent.sendSignal(SIGINT);
  server.send(perception(loadedCycles + 1, true));
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 0);
  EXPECT_EQ(agent.readFile("config/TorsoPoseProvider.cfg"),
            "nao3_odometry_factor_rotation=1\nnao3_odometry_factor_translati=1\n");
}
