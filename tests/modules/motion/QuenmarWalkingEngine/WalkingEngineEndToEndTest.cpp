// The real agent with the shipped module configuration walks against a fake
// simulation server that integrates the joint speeds it is sent into the
// angles it reports next; a developer steers it over the debug port.
//
// The fake body is the kinematic model itself and tracks perfectly: joint
// speed control gets the gain that makes every joint arrive at its request in
// one 20 ms cycle. Its torso stays upright (the fake inertial sensors always
// say so). The engine runs config/QuenmarWalkingEngine.cfg as shipped.

#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/SimSparkSend.h"
#include "support/AgentScenario.h"
#include "support/RoundTrip.h"
#include "support/Sanitizers.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;
using testsupport::shippedFile;

namespace
{
constexpr double cycleSeconds = 0.02; // one server cycle of simulated time

/** The value of a line "Name:   value kB" of /proc/<pid>/status; -1 when absent. */
long procStatusValue(int pid, const std::string& name)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while(std::getline(status, line))
    if(line.compare(0, name.size() + 1, name + ":") == 0)
      return std::atol(line.c_str() + name.size() + 1);
  return -1;
}

/** The MotionRequest as a debug client sets it: the text form of the representation. */
std::string motionRequestText(int motion, const Pose2D& speed, int kickType = 0)
{
  MotionRequest request;
  request.motion = motion;
  request.complexWalkRequest.mode = WalkRequest::speedMode;
  request.complexWalkRequest.speed = speed;
  request.complexWalkRequest.kickType = kickType;
  request.complexWalkRequest.kickBallPosition = Vector2<>(150., 50.);
  request.complexWalkRequest.kickTarget = Vector2<>(3000., 0.);
  return testsupport::toText(request);
}

// Under the sanitizers freed blocks wait in a quarantine, and the data segment
// grows with it whatever the program keeps. The agent of this test runs without
// one, so that its growth is what it holds: what is left is the allocator
// mapping its regions in pieces. (Use after free is watched in every other
// agent test.)
constexpr long sanitizedDataGrowthKb = testsupport::addressSanitized ? 128 : 0;

void runAgentsWithoutQuarantine()
{
  if(!testsupport::addressSanitized)
    return;
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given && *given ? std::string(given) + ":" : std::string();
  options += "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}

class WalkingEngineEndToEndTest : public ::testing::Test
{
protected:
  void start()
  {
    runAgentsWithoutQuarantine();
    for(const char* file : {"config/modules.cfg", "config/FieldDimensions.cfg", "config/JointCalibration.cfg",
                            "config/RobotDimensions.cfg", "config/QuenmarWalkingEngine.cfg", "Kicks/walkkick1.cfg",
                            "Kicks/walkkick3.cfg", "actions"})
      s.copyShipped(file);
    const std::string limits = shippedFile("config/JointCalibration.cfg");
    for(int i = 0; i < 22; ++i)
    {
      char key[16];
      std::snprintf(key, sizeof(key), "\nmin%02d=", i);
      minDegrees[i] = std::atof(limits.c_str() + ("\n" + limits).find(key) + std::strlen(key) - 1);
      std::snprintf(key, sizeof(key), "\nmax%02d=", i);
      maxDegrees[i] = std::atof(limits.c_str() + ("\n" + limits).find(key) + std::strlen(key) - 1);
    }
    agent.writeFile("config/JointPDControl.cfg", "d_factor=0\np_factor=50\n"); // 50/s * 20 ms: there in one cycle

    s.useDebugPort();
    ASSERT_TRUE(s.start()); // until the scene
    server.clearFrames();
    connectDebugClient();
    ASSERT_TRUE(s.debug.isConnected()) << agent.output();
  }

  /** Sends one perception of the current angles; returns the reply and integrates its joint speeds. */
  std::string cycle()
  {
    // The frames are cleared after every answer; the first answer comes
    // with the init message.
    const std::size_t expected = sent == 0 ? 2 : 1;
    time += cycleSeconds;
    char text[200];
    std::snprintf(text, sizeof(text),
                  "(time (now %.3f))(GS (unum 2) (team left) (t 0.00) (pm PlayOn))"
                  "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                  time);
    std::string message = text;
    for(int i = 0; i < 22; ++i)
    {
      std::snprintf(text, sizeof(text), "(HJ (n %s) (ax %.5f))", testsupport::jointPerceptorNames[i], angles[i]);
      message += text;
    }
    message += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
    const bool answered = server.send(message) && server.waitForFrames(expected, 5000);
    ++sent;
    if(!answered)
    {
      ++unanswered;
      return "";
    }
    const std::string frame = server.frames()[expected - 1];
    if(frame.find("nan") != std::string::npos || frame.find("inf") != std::string::npos)
      ++nonFinite;
    int effectors = 0;
    for(int i = 0; i < 22; ++i)
    {
      const char* prefix = SimSparkSend::effectorNames[i];
      const std::size_t at = frame.find(prefix);
      if(at == std::string::npos)
        continue;
      ++effectors;
      const double speed = std::atof(frame.c_str() + at + std::strlen(prefix)); // deg/s
      angles[SimSparkSend::effectorJoints[i]] += speed * cycleSeconds;
    }
    if(effectors != 22)
      ++incomplete;
    for(int i = 0; i < 22; ++i)
      if(!(angles[i] >= minDegrees[i] - 0.5 && angles[i] <= maxDegrees[i] + 0.5))
        ++outsideLimits;
    server.clearFrames();
    return frame;
  }

  void cycles(int count)
  {
    for(int i = 0; i < count; ++i)
      cycle();
  }

  void connectDebugClient()
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while(std::chrono::steady_clock::now() < end)
    {
      cycle(); // the debug server listens and accepts in its cycles
      if(s.debug.connectTo(s.useDebugPort(), 0))
      {
        s.debug.startBinary("");
        cycle();
        return;
      }
    }
  }

  void command(const std::string& text) { ASSERT_TRUE(s.debug.send(text)); }

  // The debug replies in the binary form (watch replies need it): records
  // whose payload holds strings as an int32 length and the characters; type
  // 0 a text, type 1 a watched key and its value as text.
  struct Reply
  {
    int type = 0;
    std::string label;
    std::string text;
  };

  /** Replies received so far, waiting up to timeoutMs for the first one. */
  std::vector<Reply> replies(int timeoutMs = 0)
  {
    std::vector<Reply> complete;
    testsupport::DebugClient::Record record;
    for(int wait = timeoutMs; s.debug.receive(record, wait); wait = 0)
    {
      Reply reply;
      reply.type = record.type;
      std::size_t at = 0;
      const auto readString = [&] {
        std::int32_t length = 0;
        if(at + 4 <= record.payload.size())
          std::memcpy(&length, record.payload.data() + at, 4);
        std::string text = record.payload.substr(std::min(at + 4, record.payload.size()), static_cast<std::size_t>(length));
        at += 4 + static_cast<std::size_t>(length);
        return text;
      };
      if(reply.type == 1)
        reply.label = readString();
      reply.text = readString();
      complete.push_back(reply);
    }
    return complete;
  }

  /** "get <key>": runs cycles until its reply arrives; the value text, empty on time-out. */
  std::string get(const std::string& key)
  {
    command("get " + key + "\n");
    const std::string prefix = "set " + key + " ";
    for(int i = 0; i < 50; ++i)
    {
      cycle();
      for(const Reply& reply : replies(20))
        if(reply.type == 0 && reply.text.compare(0, prefix.size(), prefix) == 0)
          return reply.text.substr(prefix.size());
    }
    return "";
  }

  double getNumber(const std::string& key) { return std::atof(get(key).c_str()); }

  /** A field of a streamed text such as "[rotation] 0.1 [x] 100.2 [y] 0.0": the number after "[name] ". */
  static double field(const std::string& text, const std::string& name)
  {
    const std::size_t at = text.find("[" + name + "] ");
    return at == std::string::npos ? std::nan("") : std::atof(text.c_str() + at + name.size() + 3);
  }

  void setRequest(int motion, const Pose2D& speed, int kickType = 0)
  {
    command("set representation:MotionRequest " + motionRequestText(motion, speed, kickType) + "\n");
  }

  /** Runs cycles until the requested motion type reads `value`; the cycles it took, or -1. */
  int waitForRequestedMotionType(int value, int maxCycles)
  {
    for(int i = 0; i < maxCycles; i += 10)
    {
      if(static_cast<int>(getNumber("module:WalkingEngine:requestedMotionType")) == value)
        return i;
      cycles(10);
    }
    return -1;
  }

  testsupport::AgentScenario s;
  FakeSimServer& server = s.server;
  AgentProcess& agent = s.agent;
  double time = 10.0;
  double angles[22] = {}; // deg
  int sent = 0;
  int unanswered = 0;
  int nonFinite = 0;
  int incomplete = 0;
  int outsideLimits = 0;             // body angles beyond the joint limits (half a degree of slack)
  double minDegrees[22] = {};
  double maxDegrees[22] = {};
};
} // namespace

TEST_F(WalkingEngineEndToEndTest, WalksForwardOnRequestAndStandsAgainWhenStandIsRequested)
{
  ASSERT_NO_FATAL_FAILURE(start());
  setRequest(MotionId::WALK, Pose2D(0., 100., 0.));
  // The engine waits until the stance has been steady, then asks to step.
  ASSERT_GE(waitForRequestedMotionType(3, 600), 0) << agent.output();

  // The pivot swaps sides with every step: one step of about 0.25 s of
  // simulated time, the engine's clock advancing by the server's 20 ms.
  cycles(100); // up to speed
  const double odometryBefore = field(get("representation:Odometry"), "x");
  command("watch module:WalkingEngine:rY\n");
  std::vector<double> rY;
  for(int i = 0; i < 200; ++i)
  {
    cycle();
    for(const Reply& reply : replies(2))
      if(reply.type == 1 && reply.label == "module:WalkingEngine:rY")
        rY.push_back(std::atof(reply.text.c_str()));
  }
  command("watch module:WalkingEngine:rY off\n");
  cycles(2);
  replies(20);
  std::vector<int> flips;
  for(std::size_t i = 1; i < rY.size(); ++i)
    if((rY[i] > 0.) != (rY[i - 1] > 0.))
      flips.push_back(static_cast<int>(i));
  ASSERT_GE(flips.size(), 6u);
  const double cyclesPerStep = static_cast<double>(flips.back() - flips.front()) / static_cast<double>(flips.size() - 1);
  EXPECT_GE(cyclesPerStep * cycleSeconds, 0.23) << cyclesPerStep;
  EXPECT_LE(cyclesPerStep * cycleSeconds, 0.255) << cyclesPerStep;

  const std::string speed = get("module:QuenmarWalkingEngine:currentSpeed");
  EXPECT_GT(field(speed, "x"), 150.) << speed; // mm/s
  const double odometryAfter = field(get("representation:Odometry"), "x");
  // m forward in 4 s at about 0.2 m/s
  EXPECT_GT(odometryAfter - odometryBefore, 0.6) << odometryBefore << " " << odometryAfter;

  // Stand: the walk ends (with a stop step); then the motion selector may leave it.
  setRequest(MotionId::STAND, Pose2D());
  EXPECT_GE(waitForRequestedMotionType(0, 100), 0);
  cycles(100);
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 15\n", 2000)) << agent.output();
  cycles(150); // the stand action fades in and moves the feet a little
  const double standing = field(get("representation:Odometry"), "x");
  cycles(100);
  EXPECT_NEAR(field(get("representation:Odometry"), "x"), standing, 0.002);

  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(nonFinite, 0);
  EXPECT_EQ(incomplete, 0);
  EXPECT_EQ(outsideLimits, 0);
}

TEST_F(WalkingEngineEndToEndTest, SixtySecondsOfWalkingTurningAndKickingAnswerEveryMessage)
{
  ASSERT_NO_FATAL_FAILURE(start());
  setRequest(MotionId::WALK, Pose2D(0., 100., 0.));
  ASSERT_GE(waitForRequestedMotionType(3, 600), 0) << agent.output();
  const int firstCycle = sent;
  const auto runUntil = [&](double seconds) {
    while(sent - firstCycle < static_cast<int>(seconds / cycleSeconds))
      cycle();
  };
  runUntil(10.);
  const long heapAfterWarmUp = procStatusValue(agent.pid(), "VmData");

  // A kick with each foot: the output names the kick while it plays.
  std::vector<int> kicksSeen;
  for(int kick : {1, 4})
  {
    setRequest(MotionId::WALK, Pose2D(0., 100., 0.), kick);
    // Planned for the step after next on the kicking foot's side: within three steps.
    for(int i = 0; i < 40; ++i)
    {
      const int played = static_cast<int>(field(get("representation:WalkingEngineOutput"), "kickType"));
      if(played != 0)
      {
        kicksSeen.push_back(played);
        break;
      }
    }
    setRequest(MotionId::WALK, Pose2D(0., 100., 0.));
    cycles(100);
  }
  EXPECT_EQ(kicksSeen, std::vector<int>({1, 4}));

  runUntil(25.);
  const std::string odometry = get("representation:Odometry");
  EXPECT_GT(field(odometry, "x"), 1.) << odometry; // m
  setRequest(MotionId::WALK, Pose2D(0.5, 0., 0.)); // turn left on the spot
  runUntil(40.);
  setRequest(MotionId::WALK, Pose2D(0., 60., 40.), 7); // forward and to the left; no kick 7
  runUntil(55.);
  setRequest(MotionId::STAND, Pose2D());
  runUntil(60.);

  const long heapAtEnd = procStatusValue(agent.pid(), "VmData");
  EXPECT_GT(heapAfterWarmUp, 0);
  // The plain build allocates nothing per cycle once warm. The bound under
  // the sanitizers still catches a leak of 60 bytes per cycle over the 2500
  // cycles measured.
  EXPECT_LE(heapAtEnd - heapAfterWarmUp, sanitizedDataGrowthKb);
  EXPECT_GE(heapAtEnd, heapAfterWarmUp);
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(nonFinite, 0);
  EXPECT_EQ(incomplete, 0);
  EXPECT_EQ(outsideLimits, 0);
  EXPECT_TRUE(agent.waitForOutput("QuenmarWalkingEngine: kick type 7 selects no kick description, no kick\n", 2000));
  EXPECT_EQ(agent.output().find("ASSERT("), std::string::npos);
  EXPECT_TRUE(agent.isRunning());
}
