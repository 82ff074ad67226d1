// Special actions in the real agent, against a fake simulation server on a
// loopback port: the robot-type variant of an action file, and an action file
// that cannot be read in the middle of a game. The motion request arrives as
// a remote program sends it, through a "network" line. Joint speed control
// runs with p_factor 1 and d_factor 0, so an effector value is the commanded
// minus the reported angle (deg/s); every angle is reported as 0.

#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "modules/motion/representations/MotionRequest.h"
#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const std::string modules = "[main]\n"
                            "SimSparkConnection ServerMessage\n"
                            "SimSparkConnection SimsparkInfo\n"
                            "Parser FrameInfo\n"
                            "Parser PlayerInfo\n"
                            "Parser JointData\n"
                            "network MotionRequest\n"
                            "WalkingEngineStandIn WalkingEngineOutput\n"
                            "MotionSelector MotionSelection\n"
                            "SpecialActions SpecialActionsOutput\n"
                            "DeadMotion DeadMotionOutput\n"
                            "KickMotion KickMotionOutput\n"
                            "MotionCombinator JointRequest\n"
                            "JointPDControl JointRequestWithSpeeds\n"
                            "SimSparkSend\n";

std::string perception(double time)
{
  char text[200];
  std::snprintf(text, sizeof(text), "(time (now %.2f))(GS (unum 3) (team left) (t 0.00) (pm PlayOn))", time);
  return std::string(text) + "(HJ (n laj1) (ax 0.00))(HJ (n raj1) (ax 0.00))";
}

// The value sent for an effector ("lae1"), empty when it is not in the frame.
std::string effector(const std::string& frame, const std::string& name)
{
  const std::string prefix = "(" + name + " ";
  const std::size_t at = frame.find(prefix);
  if(at == std::string::npos)
    return "";
  const std::size_t start = at + prefix.size();
  return frame.substr(start, frame.find(')', start) - start);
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

// A line "keyframe" of an action file with both shoulder pitches at `arms` degrees.
std::string armsKeyframe(int arms)
{
  const std::string a = std::to_string(arms);
  return "0 0 0 0 0 0  0 0 0 0 0 0  " + a + " 0 0 0  " + a + " 0 0 0  100\n";
}

/** The remote program of the agent's "network MotionRequest" line. */
class RequestSender
{
public:
  RequestSender()
  {
    server.setReuseAddress(true);
    server.bind(net::Addr(0, "127.0.0.1"));
    server.listen(1);
    port = server.getLocalAddress().getPort();
  }

  /** Accepts the agent and reads its request for the representation. */
  bool accept()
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
    setsockopt(peer->getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::int32_t total = 0;
    if(!receive(&total, 4) || total < 9 || total > 1000)
      return false;
    std::string rest(static_cast<std::size_t>(total - 4), '\0');
    return receive(rest.data(), rest.size()) && rest[0] == 1;
  }

  /** int32 total length, type 0, int32 name length, name, int32 image length, image. */
  void send(MotionRequest& request)
  {
    char image[4096];
    const int size = request.writeToBufferChecked(image, sizeof(image));
    ASSERT_GT(size, 0);
    const std::string name = request.getName();
    std::string message;
    const auto putInt = [&message](std::int32_t value) { message.append(reinterpret_cast<const char*>(&value), 4); };
    putInt(static_cast<std::int32_t>(4 + 1 + 4 + name.size() + 4 + static_cast<std::size_t>(size)));
    message += '\0';
    putInt(static_cast<std::int32_t>(name.size()));
    message += name;
    putInt(size);
    message.append(image, static_cast<std::size_t>(size));
    ASSERT_EQ(peer->send(message.data(), message.size(), MSG_NOSIGNAL), static_cast<int>(message.size()));
  }

  int port = 0;

private:
  bool receive(void* data, std::size_t size)
  {
    char* bytes = static_cast<char*>(data);
    std::size_t received = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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

  net::TCPSocket server;
  std::unique_ptr<net::TCPSocket> peer;
};

class SpecialActionsAgentTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if(agent.isRunning())
    {
      agent.sendSignal(SIGINT);
      server.closeConnection();
      agent.wait(20000);
    }
  }

  // The shipped action files in the agent's working directory.
  void copyShippedActions()
  {
    for(const char* name : {"stand", "kick_left", "kick_right"})
    {
      std::ifstream file(std::string(testsupport::sourceDir()) + "/actions/" + name + ".act");
      std::ostringstream content;
      content << file.rdbuf();
      ASSERT_FALSE(content.str().empty()) << name;
      agent.writeFile(std::string("actions/") + name + ".act", content.str());
    }
  }

  void start()
  {
    agent.writeFile("config/modules.cfg", modules);
    agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
    agent.start({"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                 "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
                 "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()), "-c",
                 "NetworkModule.remoteHost=127.0.0.1", "-c", "NetworkModule.remotePort=" + std::to_string(sender.port),
                 "-c", "NetworkModule.debugProcess=main", "-c", "MotionSelector.ratioStepSize=1"});
    ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
    ASSERT_TRUE(server.waitForFrames(1)) << agent.output();
  }

  /** One cycle: the perception (and the request), then the agent's reply. */
  std::string cycle(MotionRequest* request = nullptr, bool firstRequest = false)
  {
    const std::size_t before = server.frameCount();
    const std::size_t expected = before + (before == 1 ? 2 : 1); // the first is answered by the init message too
    if(!server.send(perception(time)))
      return "(not sent)";
    time += 0.02;
    if(firstRequest && !sender.accept())
      return "(no request)";
    if(request)
      sender.send(*request);
    if(!server.waitForFrames(expected, 20000))
      return "(no answer)";
    return server.frames()[expected - 1];
  }

  // Plays the request until the shoulder command holds still; returns it.
  std::string settledShoulder(MotionRequest& request)
  {
    std::string previous = "(none)";
    std::string value = effector(cycle(&request, true), "lae1");
    for(int i = 0; i < 20 && value != previous; ++i)
    {
      previous = value;
      value = effector(cycle(&request), "lae1");
    }
    return value;
  }

  FakeSimServer server;
  RequestSender sender;
  AgentProcess agent;
  double time = 10.0;
};
} // namespace

TEST_F(SpecialActionsAgentTest, RobotTypeVariantOfAnActionFile)
{
  agent.writeFile("config/SimSparkConnection.cfg", "robotType=1\n");
  agent.writeFile("actions/kick_left.act", armsKeyframe(-20) + armsKeyframe(-20));
  agent.writeFile("actions/kick_left.act.1", armsKeyframe(-40) + armsKeyframe(-40));
  start();
  EXPECT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg 1)(syn)");
  MotionRequest request;
  request.motion = MotionId::KICK_LEFT;
  EXPECT_EQ(settledShoulder(request), "-40") << agent.output();
}

TEST_F(SpecialActionsAgentTest, WithoutVariantThePlainFilePlays)
{
  agent.writeFile("config/SimSparkConnection.cfg", "robotType=1\n");
  agent.writeFile("actions/kick_left.act", armsKeyframe(-20) + armsKeyframe(-20));
  agent.writeFile("actions/kick_left.act.2", armsKeyframe(-40) + armsKeyframe(-40)); // another type's
  start();
  MotionRequest request;
  request.motion = MotionId::KICK_LEFT;
  EXPECT_EQ(settledShoulder(request), "-20") << agent.output();
}

// The generated reader ended the program with status 2 when a read failed.
TEST_F(SpecialActionsAgentTest, UnreadableActionFileDoesNotEndTheGame)
{
  copyShippedActions();
  ASSERT_EQ(std::remove(agent.path("actions/kick_right.act").c_str()), 0);
  agent.writeFile("actions/kick_right.act/placeholder", ""); // a directory named like the action file
  start();

  MotionRequest request;
  request.motion = MotionId::STAND;
  // The shipped stand lowers the arms to -90 degrees.
  EXPECT_EQ(settledShoulder(request), "-90") << agent.output();
  EXPECT_TRUE(agent.waitForOutput("Could not read actions/kick_right.act: input in flex scanner failed (Is a directory)\n", 2000))
    << agent.output();

  // The broken kick is asked for: nothing plays, and the game goes on.
  request.motion = MotionId::KICK_RIGHT;
  for(int i = 0; i < 10; ++i)
    ASSERT_NE(cycle(&request).find("(syn)"), std::string::npos) << agent.output();
  EXPECT_TRUE(agent.isRunning());
  request.motion = MotionId::KICK_LEFT; // the other kick still plays
  EXPECT_EQ(effector(cycle(&request), "lae1"), "-90");

  agent.sendSignal(SIGINT);
  server.send(perception(time));
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 0) << agent.output();
}
