// Motion control in the real agent, against a fake simulation server on a
// loopback port. Joint speed control runs with p_factor 1 and d_factor 0, so
// every effector value is the commanded minus the reported angle (deg/s).
// Requests reach the agent as a remote program would send them: through
// "network" lines of the module configuration, served by this test.

#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/SimSparkSend.h"
#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/SocketDelivery.h"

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
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const std::string perceptionModules = "SimSparkConnection ServerMessage\n"
                                      "SimSparkConnection SimsparkInfo\n"
                                      "Parser FrameInfo\n"
                                      "Parser PlayerInfo\n"
                                      "Parser JointData\n";
const std::string motionModules = "WalkingEngineStandIn WalkingEngineOutput\n"
                                  "MotionSelector MotionSelection\n"
                                  "SpecialActions SpecialActionsOutput\n"
                                  "DeadMotion DeadMotionOutput\n"
                                  "KickMotion KickMotionOutput\n";
const std::string effectorModules = "MotionCombinator JointRequest\n"
                                    "JointPDControl JointRequestWithSpeeds\n"
                                    "SimSparkSend\n";

const char* const perceptorNames[22] = {"hj1",  "hj2",  "laj1", "laj2", "laj3", "laj4", "raj1", "raj2",
                                        "raj3", "raj4", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6",
                                        "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"};

/** A perception at the given time (s) with the given reported angles (deg) by perceptor name; others 0. */
std::string perception(double time, const std::map<std::string, double>& angles = {})
{
  char text[200];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 3) (team left) (t 0.00) (pm PlayOn))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time);
  std::string message = text;
  for(const char* name : perceptorNames)
  {
    const auto found = angles.find(name);
    std::snprintf(text, sizeof(text), "(HJ (n %s) (ax %.2f))", name, found == angles.end() ? 0.0 : found->second);
    message += text;
  }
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
    const std::string name(prefix + 1, std::strlen(prefix) - 2);
    values[name] = frame.substr(start, frame.find(')', start) - start);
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

/**
 * The remote program of the agent's "network" lines: it listens on a loopback
 * port, accepts the agent's connection, reads its requests and sends it
 * representation images (int32 total length including itself, type 0, int32
 * name length, name, int32 image length, image; host byte order).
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

  /** Accepts the agent's connection and reads its requests until `names` have been asked for. */
  bool acceptAndReadRequests(int count)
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
    for(int i = 0; i < count; ++i)
    {
      std::int32_t total = 0;
      if(!receive(&total, 4) || total < 9 || total > 1000)
        return false;
      std::string rest(static_cast<std::size_t>(total - 4), '\0');
      if(!receive(rest.data(), rest.size()) || rest[0] != 1)
        return false;
    }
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

// A developer tool on the debug port, in binary mode.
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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

  /** The payload of the next binary record of the given type, or empty after the time-out. */
  std::string receive(int type, int timeoutMs)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while(true)
    {
      while(buffer.size() >= 5)
      {
        std::int32_t length;
        std::memcpy(&length, buffer.data() + 1, 4);
        if(length < 0 || buffer.size() < 5 + static_cast<std::size_t>(length))
          break;
        const int recordType = static_cast<unsigned char>(buffer[0]);
        std::string payload = buffer.substr(5, static_cast<std::size_t>(length));
        buffer.erase(0, 5 + static_cast<std::size_t>(length));
        if(recordType == type)
          return payload;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if(left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return "";
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if(n <= 0)
        return "";
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

private:
  int fd = -1;
  std::string buffer;
};

class MotionAgentTest : public ::testing::Test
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

  /** Starts the agent with this module configuration and waits for its scene message. */
  void start(const std::string& modules, std::vector<std::string> arguments = {})
  {
    agent.writeFile("config/modules.cfg", modules);
    agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
    arguments.insert(arguments.end(), {"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                                       "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
                                       "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()), "-c",
                                       "NetworkModule.remoteHost=127.0.0.1", "-c",
                                       "NetworkModule.remotePort=" + std::to_string(remote.port), "-c",
                                       "NetworkModule.debugProcess=main", "-c",
                                       "DebugModule.port=" + std::to_string(debugPort)});
    agent.start(arguments);
    ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
    ASSERT_TRUE(server.waitForFrames(1)) << agent.output();
  }

  /**
   * One cycle: the perception, then (for the first cycle after accepting the
   * agent's `requests` requests) the representations; returns the reply.
   */
  std::string cycle(const std::string& message, const std::vector<Representation*>& sent = {}, int requests = 0)
  {
    const std::size_t before = server.frameCount();
    // The first message of a connection is also answered by the init message.
    const std::size_t expected = before + (before == 1 ? 2 : 1);
    if(!server.send(message))
      return "(not sent)";
    if(requests > 0 && !remote.acceptAndReadRequests(requests))
      return "(no requests)";
    for(Representation* representation : sent)
      remote.send(*representation);
    if(!server.waitForFrames(expected, 20000))
      return "(no answer)";
    return server.frames()[expected - 1];
  }

  FakeSimServer server;
  RemoteProgram remote;
  AgentProcess agent;
  int debugPort = freeLoopbackPort();
};
} // namespace

TEST_F(MotionAgentTest, SpeedKickNineThenTwo)
{
  start("[main]\n" + perceptionModules + "network MotionRequest\n" + motionModules + effectorModules);
  MotionRequest request;
  request.motion = MotionId::KICK_9;
  request.kickSpeed = 2.5;

  // 2.5 rad/s is 143.239 deg/s; the speeds pass joint speed control unchanged.
  auto values = effectors(cycle(perception(10.0), {&request}, 1));
  const std::map<std::string, std::string> kick9 = {
    {"lae1", "-143.239"}, {"rae1", "-143.239"}, {"lle3", "-143.239"}, {"lle5", "143.239"},
    {"rle2", "143.239"},  {"rle3", "143.239"},  {"lle2", "0"},        {"rle5", "0"},
    {"he1", "0"},         {"lae2", "0"}};
  for(const auto& expected : kick9)
    EXPECT_EQ(values[expected.first], expected.second) << expected.first << "\n" << agent.output();
  EXPECT_TRUE(agent.waitForOutput("[KickMotion] kick type 9\n", 20000)) << agent.output();

  // 20 ms later kick 2 is requested at another speed: kick 9 goes on.
  request.motion = MotionId::KICK_2;
  request.kickSpeed = 1.0;
  values = effectors(cycle(perception(10.02), {&request}));
  for(const auto& expected : kick9)
    EXPECT_EQ(values[expected.first], expected.second) << expected.first;
  EXPECT_TRUE(agent.waitForOutput("[KickMotion] kick continued 9\n", 20000)) << agent.output();

  // 40 ms after the start kick 2 runs.
  values = effectors(cycle(perception(10.04), {&request}));
  const std::map<std::string, std::string> kick2 = {
    {"lae1", "-57.2958"}, {"rae1", "-57.2958"}, {"lle2", "57.2958"}, {"lle3", "57.2958"}, {"lle5", "0"},
    {"rle2", "-57.2958"}, {"rle3", "-57.2958"}, {"rle5", "57.2958"}};
  for(const auto& expected : kick2)
    EXPECT_EQ(values[expected.first], expected.second) << expected.first;
  EXPECT_TRUE(agent.waitForOutput("[KickMotion] kick type 2\n", 20000)) << agent.output();

  // Back to DEAD: angles held, nothing moves.
  request.motion = MotionId::DEAD;
  cycle(perception(10.06), {&request});
  values = effectors(cycle(perception(10.08), {&request}));
  for(const auto& value : values)
    EXPECT_EQ(value.second, "0") << value.first;
}

TEST_F(MotionAgentTest, SelectionFadesOverTheDebugPort)
{
  start("[main]\nDebugModule\n" + perceptionModules + "network MotionRequest\n" + motionModules + effectorModules,
        {"-c", "MotionSelector.ratioStepSize=0.5"});
  MotionRequest request;
  request.motion = MotionId::WALK;
  cycle(perception(10.0), {&request}, 1);

  DebugClient client;
  ASSERT_TRUE(client.connectTo(debugPort)) << agent.output();
  // From the next cycle on, every cycle's selection comes as one watch record.
  ASSERT_TRUE(client.send(std::string(1, '\0') + "watch representation:MotionSelection\n"));
  cycle(perception(10.02), {&request});
  cycle(perception(10.04), {&request});

  // Special action 16 is "none": nothing plays, so the request decides at once.
  request.motion = MotionId::SPECIAL_ACTION;
  request.specialActionRequest = 16;
  for(int i = 0; i < 3; ++i)
    cycle(perception(10.06 + 0.02 * i), {&request});

  const std::string walk = "[target] 0 [DEAD] 0.000000 [STAND] 0.000000 [WALK] 1.000000 [SPECIAL_ACTION] 0.000000 ";
  const std::string half = "[target] 1 [DEAD] 0.000000 [STAND] 0.000000 [WALK] 0.500000 [SPECIAL_ACTION] 0.500000 ";
  const std::string full = "[target] 1 [DEAD] 0.000000 [STAND] 0.000000 [WALK] 0.000000 [SPECIAL_ACTION] 1.000000 ";
  std::vector<std::string> seen;
  for(std::string record; (seen.empty() || seen.back().find(full) == std::string::npos) &&
                           !(record = client.receive(1, 20000)).empty();)
    if(record.find("representation:MotionSelection") != std::string::npos)
      seen.push_back(record);
  std::size_t i = 0;
  while(i < seen.size() && seen[i].find(walk) != std::string::npos)
    ++i;
  ASSERT_GT(i, 0u) << (seen.empty() ? std::string("no records") : seen[0]) << agent.output();
  ASSERT_LT(i + 1, seen.size()) << agent.output();
  EXPECT_NE(seen[i].find(half), std::string::npos) << seen[i];
  EXPECT_NE(seen[i + 1].find(full), std::string::npos) << seen[i + 1];
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 1\n", 20000)) << agent.output();
}

TEST_F(MotionAgentTest, HeadFollowsTheHeadMotionRequest)
{
  start("[main]\n" + perceptionModules + "network MotionRequest\nnetwork HeadMotionRequest\n" + motionModules +
        "HeadMotionControl HeadJointRequest\n" + effectorModules);
  MotionRequest dead; // as constructed
  HeadMotionRequest head;
  head.pan = 0.5;
  head.tilt = 0.0;
  // Steps of 0.0025, 0.005 and 0.005 rad from the head at 0, in degrees.
  const char* const expected[] = {"0.143239", "0.429718", "0.716197"};
  for(int i = 0; i < 3; ++i)
  {
    const std::string reply = cycle(perception(10.0 + 0.02 * i), {&dead, &head}, i == 0 ? 1 : 0);
    auto values = effectors(reply);
    EXPECT_EQ(values["he1"], expected[i]) << "cycle " << i << ": " << reply << agent.output();
    EXPECT_EQ(values["he2"], "0");
    EXPECT_EQ(values["lae1"], "0"); // the rest of the body is dead
  }
}
