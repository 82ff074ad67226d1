// Test standing in for the playing layers in the real agent, against a fake
// simulation server on a loopback port, watched and steered over the debug
// port in its text form. Inputs Test reads that the fake server cannot give
// (fall state, odometry, the chest button) come through "network" lines from
// a remote program played by this test.

#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/simulation/SimSparkSend.h"
#include "modules/tools/Test.h"
#include "modules/tools/representations/ButtonState.h"
#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
/** A perception at `time` (s): all joints at 0, upright, optionally 2 kgf on each foot. */
std::string perception(double time, bool feet = false)
{
  char text[200];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 3) (team left) (t 0.00) (pm BeforeKickOff))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time);
  std::string message = text;
  for(const char* name : {"hj1", "hj2", "laj1", "laj2", "laj3", "laj4", "raj1", "raj2", "raj3", "raj4", "llj1",
                          "llj2", "llj3", "llj4", "llj5", "llj6", "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"})
    message += std::string("(HJ (n ") + name + ") (ax 0.00))";
  if(feet)
    message += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  return message;
}

/** The effector values of a reply by effector name ("he1", "lae1", ...), as sent. */
std::map<std::string, std::string> effectors(const std::string& frame)
{
  std::map<std::string, std::string> values;
  for(const char* prefix : SimSparkSend::effectorNames)
  {
    const std::size_t at = frame.find(prefix);
    if(at == std::string::npos)
      continue;
    const std::size_t start = at + std::strlen(prefix);
    values[std::string(prefix + 1, std::strlen(prefix) - 2)] = frame.substr(start, frame.find(')', start) - start);
  }
  return values;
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

std::string shippedFile(const std::string& relativePath)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/" + relativePath);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

/**
 * The remote program of the agent's "network" lines: it listens on a loopback
 * port, accepts the agent's connection and sends it representation images
 * (int32 total length including itself, type 0, int32 name length, name,
 * int32 image length, image; host byte order). The agent asks for each
 * representation when it first needs it; images may also come unasked.
 */
class RemoteProgram
{
public:
  RemoteProgram()
  {
    server.setReuseAddress(true);
    server.bind(net::Addr(0, "127.0.0.1"));
    server.listen(1);
    port = server.getLocalAddress().getPort();
  }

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
    return true;
  }

  void send(Representation& representation)
  {
    char image[4096];
    const int size = representation.writeToBufferChecked(image, sizeof(image));
    ASSERT_GT(size, 0);
    const std::string name = representation.getName();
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
  net::TCPSocket server;
  std::unique_ptr<net::TCPSocket> peer;
};

// A developer at the debug port, in the text form: one command per line, one
// reply per line.
class DebugClient
{
public:
  ~DebugClient()
  {
    if(fd >= 0)
      close(fd);
  }

  bool connectTo(int port)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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

  bool send(const std::string& text) const
  {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  /** Complete lines received so far (without their "\n"); waits up to timeoutMs for more data first. */
  std::vector<std::string> lines(int timeoutMs)
  {
    pollfd p{fd, POLLIN, 0};
    while(poll(&p, 1, timeoutMs) > 0)
    {
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if(n <= 0)
        break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      timeoutMs = 0;
    }
    std::vector<std::string> complete;
    for(std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1))
      complete.push_back(buffer.substr(0, end));
    return complete;
  }

private:
  int fd = -1;
  std::string buffer;
};

class TestAgentTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if(agent.isRunning())
    {
      agent.sendSignal(SIGINT);
      server.closeConnection();
      agent.wait(5000);
    }
  }

  void start(const std::string& modules, std::vector<std::string> arguments = {})
  {
    agent.writeFile("config/modules.cfg", modules);
    for(const char* file : {"config/FieldDimensions.cfg", "config/JointCalibration.cfg", "config/RobotDimensions.cfg"})
      agent.writeFile(file, shippedFile(file));
    const std::filesystem::path actions = std::filesystem::path(testsupport::sourceDir()) / "actions";
    std::filesystem::copy(actions, agent.path("actions"), std::filesystem::copy_options::recursive);
    arguments.insert(arguments.end(), {"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                                       "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
                                       "DebugModule.port=" + std::to_string(debugPort), "-c",
                                       "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()), "-c",
                                       "NetworkModule.remoteHost=127.0.0.1", "-c",
                                       "NetworkModule.remotePort=" + std::to_string(remote.port), "-c",
                                       "NetworkModule.debugProcess=main"});
    agent.start(arguments);
    ASSERT_TRUE(server.waitForConnection(5000)) << agent.output();
    ASSERT_TRUE(server.waitForFrames(1)) << agent.output();
    ASSERT_TRUE(debug.connectTo(debugPort)) << agent.output();
  }

  /** One cycle at `time`: the perception, then the remote representations; returns the reply. */
  std::string cycle(double time, bool feet = false, const std::vector<Representation*>& sent = {})
  {
    now = time;
    const std::size_t before = server.frameCount();
    // The first message of a connection is also answered by the init message.
    const std::size_t expected = before + (before == 1 ? 2 : 1);
    if(!server.send(perception(time, feet)))
      return "(not sent)";
    if(!sent.empty() && !remoteConnected)
    {
      if(!remote.accept())
        return "(no connection from the agent)";
      remoteConnected = true;
    }
    for(Representation* representation : sent)
      remote.send(*representation);
    if(!server.waitForFrames(expected, 5000))
      return "(no answer)";
    return server.frames()[expected - 1];
  }

  /**
   * Sends the debug commands, then runs cycles 20 ms apart until a reply line
   * for every representation named has arrived; the replies by name.
   */
  std::map<std::string, std::string> get(const std::vector<std::string>& names, bool feet = false,
                                         const std::vector<Representation*>& sent = {})
  {
    std::string commands;
    for(const std::string& name : names)
      commands += "get representation:" + name + "\n";
    EXPECT_TRUE(debug.send(commands));
    std::map<std::string, std::string> replies;
    for(int i = 0; i < 20 && replies.size() < names.size(); ++i)
    {
      cycle(now + 0.02, feet, sent);
      for(const std::string& line : debug.lines(50))
        for(const std::string& name : names)
        {
          const std::string prefix = "set representation:" + name + " ";
          if(line.compare(0, prefix.size(), prefix) == 0)
            replies[name] = line.substr(prefix.size());
        }
    }
    EXPECT_EQ(replies.size(), names.size()) << agent.output();
    return replies;
  }

  void stopAgent()
  {
    agent.sendSignal(SIGINT);
    server.send(perception(now + 0.02));
    ASSERT_TRUE(agent.wait(5000));
    EXPECT_EQ(agent.exitStatus(), 0) << agent.output();
  }

  FakeSimServer server;
  RemoteProgram remote;
  bool remoteConnected = false;
  AgentProcess agent;
  DebugClient debug;
  int debugPort = freeLoopbackPort();
  double now = 10.0;
};

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}
} // namespace

TEST_F(TestAgentTest, ShippedConfigurationStandsAndTakesTheMotionRequestFromTheDebugPort)
{
  ASSERT_NO_FATAL_FAILURE(start(shippedFile("config/modules.cfg")));

  // Stopped: the stand. From joints at 0 it lowers the arms (shoulder pitch
  // towards -90 degrees), so the arm effectors move.
  std::string reply;
  for(int i = 0; i < 5; ++i)
    reply = cycle(now + 0.02);
  const auto values = effectors(reply);
  ASSERT_EQ(values.size(), 22u) << reply << agent.output();
  EXPECT_NE(values.at("lae1"), "0") << reply;
  EXPECT_NE(values.at("rae1"), "0") << reply;

  std::string request = get({"MotionRequest"})["MotionRequest"];
  ASSERT_TRUE(contains(request, "[motionInt] 15 ")) << request;
  const std::string still = "[walkRequest] {[rotation] 0.000000 [x] 0.000000 [y] 0.000000 }";
  ASSERT_TRUE(contains(request, still)) << request;

  // Walk at 100 mm/s, turning at 0.2 rad/s: applied after Test's update, which
  // writes STAND every cycle, so the motion selector sees the walk.
  request.replace(request.find("[motionInt] 15 "), 15, "[motionInt] 0 ");
  const std::string walk = "[walkRequest] {[rotation] 0.200000 [x] 100.000000 [y] 0.000000 }";
  request.replace(request.find(still), still.size(), walk);
  ASSERT_TRUE(debug.send("set representation:MotionRequest " + request + "\n"));
  for(int i = 0; i < 3; ++i)
    cycle(now + 0.02);
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 0\n", 2000)) << agent.output();
  for(int check = 0; check < 2; ++check) // and it stays
  {
    const std::string seen = get({"MotionRequest"})["MotionRequest"];
    EXPECT_TRUE(contains(seen, "[motionInt] 0 ")) << seen;
    EXPECT_TRUE(contains(seen, walk)) << seen;
    for(int i = 0; i < 5; ++i)
      cycle(now + 0.02);
  }

  // Unset: Test's stand again. It writes only the motion while stopped, so
  // the walk speed of the set stays in the request.
  ASSERT_TRUE(debug.send("unset representation:MotionRequest\n"));
  cycle(now + 0.02);
  const std::string after = get({"MotionRequest"})["MotionRequest"];
  EXPECT_TRUE(contains(after, "[motionInt] 15 ")) << after;
  EXPECT_TRUE(contains(after, walk)) << after;
  stopAgent();
}

TEST_F(TestAgentTest, TestProvidesEveryRepresentationItCanStandInFor)
{
  const std::string modules = "[main]\n"
                              "DebugModule\n"
                              "SimSparkConnection ServerMessage\n"
                              "SimSparkConnection SimsparkInfo\n"
                              "Parser FrameInfo\n"
                              "Parser JointData\n"
                              "Parser ForceData\n"
                              "network FallState\n"
                              "network Odometry\n"
                              "network ButtonState\n"
                              // Test provides PlayerInfo, which the field loader needs.
                              "network FieldDimensions\n"
                              "Test MotionRequest\n"
                              "Test HeadMotionRequest\n"
                              "Test SkillRequest\n"
                              "Test OtherRobots\n"
                              "Test LocalOtherRobots\n"
                              "Test TeamOtherRobots\n"
                              "Test Gamestate\n"
                              "Test PlayerInfo\n"
                              "Test LocalRobotPose\n"
                              "Test ActiveFoot\n"
                              "WalkingEngineStandIn WalkingEngineOutput\n"
                              "MotionSelector MotionSelection\n"
                              "SpecialActions SpecialActionsOutput\n"
                              "DeadMotion DeadMotionOutput\n"
                              "KickMotion KickMotionOutput\n"
                              "MotionCombinator JointRequest\n"
                              "JointPDControl JointRequestWithSpeeds\n"
                              "SimSparkSend\n";
  ASSERT_NO_FATAL_FAILURE(start(modules, {"-c", "Test.dribble=1", "-c", "Test.walkRequest=1", "-c", "Test.walkRequest_x=100", "-c",
                  "Test.robotPoseOdometryUpdates=1", "-c", "Test.fixedRobotPose=1", "-c", "Test.fixedRobotPose_x=1",
                  "-c", "Test.fixedRobotPose_r=1.5707963267948966"}));
  FallState fallState;
  Odometry odometry;
  odometry.pose = Pose2D(0.0, 1.0, 0.0); // 1 m straight ahead since the start
  ButtonState buttons;
  FieldDimensions field;
  field.fieldLength = 30.f; // m
  const std::vector<Representation*> inputs = {&fallState, &odometry, &buttons, &field};

  // Before the feet touch the ground the skill request stands; the first
  // contact (at 10.02 s) starts one more second of standing.
  auto replies = get({"SkillRequest", "Gamestate", "PlayerInfo", "LocalRobotPose", "ActiveFoot", "TeamOtherRobots",
                      "OtherRobots", "LocalOtherRobots", "HeadMotionRequest"},
                     false, inputs);
  EXPECT_TRUE(contains(replies["SkillRequest"], "[skill] 0 [motionRequest] {[motionInt] 15 ")) << replies["SkillRequest"];
  EXPECT_TRUE(contains(replies["Gamestate"], "[playmodeInt] 1 ")) << replies["Gamestate"];
  char hostName[64] = {};
  gethostname(hostName, sizeof(hostName) - 1);
  int unum = 2;
  const bool logged = ::Test::playerNumberFromHostName(hostName, unum);
  EXPECT_TRUE(contains(replies["PlayerInfo"], "[unum] " + std::to_string(unum) + " ")) << replies["PlayerInfo"];
  EXPECT_EQ(contains(agent.output(), "[Test] hostname: " + std::string(hostName) + "  unum: "), logged);
  EXPECT_TRUE(contains(replies["LocalRobotPose"],
                       "[pose] {[rotation] 1.570796 [x] 1.000000 [y] 1.000000 }[validity] 0.000000 [confidence] 1.000000"))
    << replies["LocalRobotPose"];
  EXPECT_EQ(replies["ActiveFoot"], "[leftFoot] false [kickPoint] {[x] 0.150000 [y] -0.040000 }");
  for(const char* robots : {"TeamOtherRobots", "OtherRobots", "LocalOtherRobots"})
    EXPECT_EQ(replies[robots], "[teammates] 0 [opponents] 0 ") << robots;
  EXPECT_EQ(replies["HeadMotionRequest"], "[pan] 0.000000 [tilt] 0.000000 ");

  cycle(10.02, true, inputs);
  const auto standing = get({"SkillRequest"}, true, inputs)["SkillRequest"];
  EXPECT_TRUE(contains(standing, "[skill] 0 [motionRequest] {[motionInt] 15 ")) << standing;

  // One second after the contact: the dribble to the opponent goal; lying on
  // the front first stands up.
  now = 11.02;
  const auto dribbling = get({"SkillRequest"}, true, inputs)["SkillRequest"];
  EXPECT_TRUE(contains(dribbling, "[skill] 6 ")) << dribbling;
  EXPECT_TRUE(contains(dribbling, "[kickTarget] {[rotation] 0.000000 [x] 15.000000 [y] 0.000000 }")) << dribbling;
  fallState.fallen = true;
  fallState.orientation = FallOrientation::fallenForwards;
  const auto gettingUp = get({"SkillRequest"}, true, inputs)["SkillRequest"];
  EXPECT_TRUE(contains(gettingUp, "[skill] 0 [motionRequest] {[motionInt] 1 ")) << gettingUp;
  EXPECT_TRUE(contains(gettingUp, "[specialActionRequestInt] 1 ")) << gettingUp;

  // The chest button, pressed and released, starts the demonstration: the
  // configured walk, which wins over the stand-up.
  EXPECT_TRUE(contains(get({"MotionRequest"}, true, inputs)["MotionRequest"], "[motionInt] 15 "));
  buttons.chest = true;
  cycle(now + 0.02, true, inputs);
  buttons.chest = false;
  cycle(now + 0.02, true, inputs);
  const std::string walking = get({"MotionRequest"}, true, inputs)["MotionRequest"];
  EXPECT_TRUE(contains(walking, "[motionInt] 0 [walkRequest] {[rotation] 0.000000 [x] 100.000000 [y] 0.000000 }"))
    << walking;
  stopAgent();
}
