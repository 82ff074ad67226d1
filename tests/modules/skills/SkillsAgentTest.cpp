// The behaviour combinator, the skill layer and the RRT planner in the real
// agent, fed by a fake simulation server on a loopback port and read over the
// debug port. Ground truth stands in for localisation.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "math/Common.h"
#include "math/Pose2D.h"
#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/TestPaths.h"

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
// Perception, body, ground truth in place of the world model. DebugModule
// comes first, so that its poll at the start of a cycle sends what the
// previous cycle published.
const std::string inputModules = "[main]\n"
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
                                 "Parser Groundtruth\n"
                                 "CognitionConfigLoader FieldDimensions\n"
                                 "CognitionConfigLoader SkillKickParameters\n"
                                 "RobotModelProvider FKModel\n"
                                 "AccEvaluator FallState\n"
                                 "AccEvaluator Odometry\n"
                                 "GroundtruthModule RobotPose\n"
                                 "GroundtruthModule TorsoPose\n"
                                 "GroundtruthModule LocalBallPos\n"
                                 "GroundtruthModule BallPos\n"
                                 "GroundtruthModule OtherRobots\n"
                                 "PolarBallPerceptConverter BallPercept\n"
                                 "Test LocalOtherRobots\n";

const std::string skillModules = "FootSelector ActiveFoot\n"
                                 "SkillGetBall SkillGetBallOutput\n"
                                 "SkillKick SkillKickOutput\n"
                                 "SkillDribble SkillDribbleOutput\n"
                                 "PathPlanning SafeWalkDirection\n"
                                 "SkillMoveToPos SkillMoveToPosOutput\n"
                                 "SkillCombinator MotionRequest\n";

// No walking engine yet: the stand-in reports an inactive walk.
const std::string motionModules = "WalkingEngineStandIn WalkingEngineOutput\n"
                                  "MotionSelector MotionSelection\n"
                                  "SpecialActions SpecialActionsOutput\n"
                                  "DeadMotion DeadMotionOutput\n"
                                  "KickMotion KickMotionOutput\n"
                                  "MotionCombinator JointRequest\n"
                                  "JointPDControl JointRequestWithSpeeds\n"
                                  "SimSparkSend\n";

std::string fixed(double value, int decimals)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// A standing robot with 2 kgf on each foot and the simulator's truth: the own
// pose (m, rad), the ball and further players ("(P ...)" items).
std::string perception(double time, const char* playMode, const Pose2D& pose, const std::string& players = "")
{
  std::string text = "(time (now " + fixed(time, 2) + "))";
  text += std::string("(GS (unum 3) (team left) (t 0.00) (pm ") + playMode + "))";
  text += "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))";
  text += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  text += "(GT (mypos (pose " + fixed(pose.translation.x, 4) + " " + fixed(pose.translation.y, 4) + " " +
          fixed(pose.rotation, 5) + ")) (B (10.0 8.0 0.04))" + players + ")";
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

// A developer tool on the debug port, in binary mode: records of a type byte,
// a 4-byte host-order length and the payload.
class SkillsDebugClient
{
public:
  ~SkillsDebugClient()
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

  bool send(const std::string& bytes) const
  {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // The payload of the next record whose payload contains `key`.
  bool receive(const std::string& key, std::string& payload, int timeoutMs)
  {
    while(true)
    {
      while(buffer.size() >= 5)
      {
        std::int32_t length;
        std::memcpy(&length, buffer.data() + 1, 4);
        if(length < 0 || buffer.size() < 5 + static_cast<std::size_t>(length))
          break;
        const std::string record = buffer.substr(5, static_cast<std::size_t>(length));
        buffer.erase(0, 5 + static_cast<std::size_t>(length));
        if(record.find(key) != std::string::npos)
        {
          payload = record;
          return true;
        }
      }
      pollfd p{fd, POLLIN, 0};
      if(poll(&p, 1, timeoutMs) <= 0)
        return false;
      char chunk[8192];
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

// The number after "[name] " in a representation's text (from `from` on), or NaN.
double valueOf(const std::string& text, const std::string& name, std::size_t from = 0)
{
  const std::size_t at = text.find("[" + name + "] ", from);
  if(at == std::string::npos)
    return std::nan("");
  return std::strtod(text.c_str() + at + name.size() + 3, nullptr);
}

// The pose written after "[label] {" as rotation, x and y.
Pose2D poseAfter(const std::string& text, const std::string& label)
{
  const std::size_t at = text.find("[" + label + "] {");
  if(at == std::string::npos)
    return Pose2D(std::nan(""), std::nan(""), std::nan(""));
  return Pose2D(valueOf(text, "rotation", at), valueOf(text, "x", at), valueOf(text, "y", at));
}

int count(const std::string& text, const std::string& part)
{
  int n = 0;
  for(std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string shipped(const std::string& relativePath)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/" + relativePath, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The agent with a module configuration, a fake server and a debug client.
class SkillsAgent
{
public:
  explicit SkillsAgent(const std::string& modules)
  {
    agent.writeFile("config/modules.cfg", modules);
    agent.writeFile("config/FieldDimensions.cfg", shipped("config/FieldDimensions.cfg"));
    agent.writeFile("config/Parser.cfg", "parseGroundtruth=1\n");
    for(const auto& entry : std::filesystem::directory_iterator(std::string(testsupport::sourceDir()) + "/actions"))
      agent.writeFile("actions/" + entry.path().filename().string(), shipped("actions/" + entry.path().filename().string()));
  }

  ~SkillsAgent() { stop(); }

  // Ends the agent in order (its configuration files are written when the modules are destroyed).
  void stop()
  {
    if(agent.isRunning())
    {
      agent.sendSignal(SIGINT);
      server.send(perception(time + 0.02, "PlayOn", pose));
      agent.wait(5000);
    }
  }

  ::testing::AssertionResult start(const std::string& debugCommands)
  {
    const int debugPort = freeLoopbackPort();
    agent.start({"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                 "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
                 "DebugModule.port=" + std::to_string(debugPort)});
    if(!server.waitForConnection(5000) || !server.waitForFrames(1))
      return ::testing::AssertionFailure() << "no connection: " << agent.output();
    if(!client.connectTo(debugPort, 5000))
      return ::testing::AssertionFailure() << "no debug port: " << agent.output();
    if(!client.send(std::string(1, '\0') + debugCommands))
      return ::testing::AssertionFailure() << "debug commands not sent";
    return ::testing::AssertionSuccess();
  }

  // Sends one message and waits until the agent has answered it: the answer
  // (joint speeds, "(he1 ...") is the last thing a cycle sends.
  ::testing::AssertionResult cycle(const char* playMode, const std::string& players = "")
  {
    time += 0.02;
    if(!server.send(perception(time, playMode, pose, players)))
      return ::testing::AssertionFailure() << "message not sent: " << agent.output();
    ++cycles;
    for(int i = 0; i < 2500; ++i)
    {
      int answers = 0;
      for(const std::string& frame : server.frames())
        answers += frame.find("(he1 ") != std::string::npos;
      if(answers >= cycles)
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionFailure() << "cycle " << cycles << " did not end: " << agent.output();
  }

  // The next watch record of the key (sent at the start of the cycle after the one it describes).
  std::string next(const std::string& key)
  {
    std::string payload;
    if(!client.receive(key, payload, 5000))
      ADD_FAILURE() << "no record of " << key << ": " << agent.output();
    return payload;
  }

  FakeSimServer server;
  AgentProcess agent;
  SkillsDebugClient client;
  Pose2D pose; // the robot's true pose, field coordinates
  double time = 10.0;
  int cycles = 0;
};
} // namespace

TEST(SkillsAgent, WithoutBehaviourTheRobotStands)
{
  SkillsAgent a(inputModules + "BehaviorCombinator SkillRequest\nBehaviorCombinator BeamRequest\n" + skillModules +
                motionModules);
  ASSERT_TRUE(a.start("watch representation:MotionRequest\n"));
  const int cycles = 20;
  for(int i = 0; i < cycles; ++i)
    ASSERT_TRUE(a.cycle("BeforeKickOff"));
  for(int i = 2; i <= cycles; ++i)
  {
    const std::string motion = a.next("representation:MotionRequest");
    EXPECT_EQ(valueOf(motion, "motionInt"), 1.0) << motion;
    EXPECT_EQ(valueOf(motion, "specialActionRequestInt"), 0.0) << motion;
  }
  a.stop();
  ASSERT_FALSE(a.agent.isRunning());

  const std::string output = a.agent.output();
  EXPECT_GE(count(output, "[BehaviorCombinator] Error: No behavior running!\n"), cycles) << output;
  EXPECT_EQ(count(output, "[BehaviorCombinator] "), count(output, "[BehaviorCombinator] Error: No behavior running!\n"));
  EXPECT_GE(count(output, "[SkillCombinator] skill NONE\n"), cycles);
  EXPECT_EQ(count(output, "[SkillCombinator] "), count(output, "[SkillCombinator] skill NONE\n"));
  for(const std::string& frame : a.server.frames())
    EXPECT_EQ(frame.find("(beam"), std::string::npos) << frame;
  EXPECT_EQ(a.agent.readFile("config/SkillMoveToPos.cfg"), "keepForwardOrientation=1\n");
  EXPECT_EQ(a.agent.readFile("config/SkillKick.cfg"), "msWaitAfterKick=500\n");
}

TEST(SkillsAgent, MovesToAFieldPoseAroundATeammate)
{
  // Test requests "move to (1, 0)"; a teammate stands on the straight way
  // there. Without a walking engine, the walk commands the skill layer sends
  // over the debug port move the robot in this simulation of the field.
  SkillsAgent a(inputModules + "Test SkillRequest\n" + skillModules + motionModules);
  a.agent.writeFile("config/Test.cfg", "moveTo=1\nmoveTo_x=1.0\nmoveTo_y=0.0\nmoveTo_r=0.0\n");
  a.pose = Pose2D(0.0, -3.0, 0.2);
  const Vector2<> target(1.0, 0.0), teammate(-1.0, 0.0);
  const std::string players = " (P (team Veltrunes) (id 2) (pose -1.0 0.0 0.0))";
  ASSERT_TRUE(a.start("watch representation:MotionRequest\nwatch representation:SafeWalkDirection\n"));

  Pose2D previous = a.pose; // the pose the agent saw in the cycle the records describe
  ASSERT_TRUE(a.cycle("PlayOn", players));
  double nearest = 100.0;
  int walkCycles = 0;
  int plannedCycles = 0;
  bool arrived = false;
  for(int i = 0; i < 1500 && !arrived; ++i)
  {
    const Pose2D seen = a.pose;
    ASSERT_TRUE(a.cycle("PlayOn", players));
    const std::string motion = a.next("representation:MotionRequest");
    const std::string direction = a.next("representation:SafeWalkDirection");
    if(direction.find("[active] true", direction.rfind("[active] ")) != std::string::npos)
    {
      ++plannedCycles;
      // The planned waypoint lies outside the teammate's 0.7 m disc.
      const std::size_t at = direction.find("[direction] {");
      const Vector2<> waypoint = previous.translation + Vector2<>(valueOf(direction, "x", at), valueOf(direction, "y", at));
      ASSERT_GE((waypoint - teammate).abs(), 0.7 - 1e-6) << "cycle " << i << ": " << direction;
    }
    previous = seen;
    if(valueOf(motion, "motionInt") != 0.0) // standing during Test's first second on the ground
      continue;
    ++walkCycles;
    const Pose2D walk = poseAfter(motion, "walkRequest"); // rad/s, mm/s, robot coordinates
    ASSERT_FALSE(std::isnan(walk.translation.x)) << motion;
    a.pose.translation += Vector2<>(walk.translation.x, walk.translation.y).rotate(a.pose.rotation) * (0.02 / 1000.0);
    a.pose.rotation = normalizeAngle(a.pose.rotation + walk.rotation * 0.02);
    nearest = std::min(nearest, (a.pose.translation - teammate).abs());
    arrived = (a.pose.translation - target).abs() < 0.1;
  }
  EXPECT_TRUE(arrived) << "at (" << a.pose.translation.x << ", " << a.pose.translation.y << ") after " << walkCycles
                       << " walking cycles";
  EXPECT_GE(nearest, 0.69) << "kept clear of the teammate's 0.7 m disc";
  EXPECT_GT(walkCycles, 0);
  EXPECT_GE(plannedCycles, walkCycles);
  a.stop();
  EXPECT_NE(a.agent.readFile("config/PathPlanning.cfg").find("randomSeed=1"), std::string::npos);
}
