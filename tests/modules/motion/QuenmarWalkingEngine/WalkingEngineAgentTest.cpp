// The walking engine in the agent's loop, in-process: the real server
// connection, parser, body model, motion selection and combination, joint
// speed control and effector writer against a fake simulation server that
// integrates the sent joint speeds into the angles it reports next; the debug
// server on a loopback port.

#include "framework/Module.h"
#include "framework/StopFlag.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/SimSparkSend.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "support/DebugClient.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/ModuleHarness.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

// The skill layer's request: DEAD in the first cycle, so that the motion
// selector fades WALK in at once, then a walk at speed 0.
MODULE(WalkAgentMotionRequest)
  PROVIDES(MotionRequest)
END_MODULE
class WalkAgentMotionRequest : public WalkAgentMotionRequestBase
{
public:
  void update(MotionRequest& motionRequest) override
  {
    motionRequest.motion = first ? MotionId::DEAD : MotionId::WALK;
    motionRequest.complexWalkRequest = WalkRequest();
    first = false;
  }

private:
  bool first = true;
};
MAKE_MODULE(WalkAgentMotionRequest)

MODULE(WalkAgentHeadMotionRequest)
  PROVIDES(HeadMotionRequest)
END_MODULE
class WalkAgentHeadMotionRequest : public WalkAgentHeadMotionRequestBase
{
public:
  void update(HeadMotionRequest& headMotionRequest) override { headMotionRequest.pan = headMotionRequest.tilt = 0.; }
};
MAKE_MODULE(WalkAgentHeadMotionRequest)

namespace
{
using testsupport::effectorTexts;
using testsupport::FakeSimServer;
using testsupport::ModuleHarness;

const char* const moduleConfiguration = "[main]\n"
                                        "SimSparkConnection ServerMessage\n"
                                        "SimSparkConnection SimsparkInfo\n"
                                        "Parser FrameInfo\n"
                                        "Parser PlayerInfo\n"
                                        "Parser SensorData\n"
                                        "Parser FSRData\n"
                                        "Parser JointData\n"
                                        "MotionConfigLoader JointCalibration\n"
                                        "MotionConfigLoader RobotDimensions\n"
                                        "TorsoAngleEstimator TorsoAngles\n"
                                        "GroundContactDetector GroundContactState\n"
                                        "RobotModelProvider FKModel\n"
                                        "TorsoPoseProvider TorsoPose\n"
                                        "FallDetector FallState\n"
                                        "WalkAgentMotionRequest MotionRequest\n"
                                        "WalkAgentHeadMotionRequest HeadMotionRequest\n"
                                        "MotionSelector MotionSelection\n"
                                        "QuenmarWalkingEngine WalkingEngineOutput\n"
                                        "QuenmarWalkingEngine WalkingEngineStandOutput\n"
                                        "SpecialActions SpecialActionsOutput\n"
                                        "DeadMotion DeadMotionOutput\n"
                                        "KickMotion KickMotionOutput\n"
                                        "MotionCombinator JointRequest\n"
                                        "JointPDControl JointRequestWithSpeeds\n"
                                        "SimSparkSend\n"
                                        "DebugModule\n";

constexpr double cycleSeconds = 0.02;

/** The agent's loop in a thread against the fake server; angles in degrees by JointId. */
class Session
{
public:
  /** `files`: relative path -> content, written before the start. */
  Session(const std::map<std::string, std::string>& files, double pFactor)
  {
    harness = std::make_unique<ModuleHarness>(moduleConfiguration);
    for(const char* name : {"config/RobotDimensions.cfg", "config/JointCalibration.cfg", "actions"})
      EXPECT_TRUE(testsupport::copyShipped(name, harness->workDir())) << name;
    harness->writeFile("config/SimSparkConnection.cfg", "ip=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    debugPort = testsupport::freeLoopbackPort();
    harness->writeFile("config/DebugModule.cfg", "port=" + std::to_string(debugPort) + "\n");
    char gains[64];
    std::snprintf(gains, sizeof(gains), "d_factor=0\np_factor=%g\n", pFactor);
    harness->writeFile("config/JointPDControl.cfg", gains);
    for(const auto& file : files)
      harness->writeFile(file.first, file.second);
    if(!harness->init())
      return;
    started = true;
    runner = std::thread([this] { harness->runCycles(1000000); });
    server.waitForFrames(1); // the scene
  }

  ~Session() { stop(); }

  /** Sends one perception of the current angles and returns the effector frame; integrates its speeds. */
  std::string cycle()
  {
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
    const std::string frame = server.exchange(message);
    const auto values = effectorTexts(frame);
    for(int i = 0; i < 22; ++i)
    {
      const std::string name(SimSparkSend::effectorNames[i] + 1, std::strlen(SimSparkSend::effectorNames[i]) - 2);
      const auto found = values.find(name);
      if(found != values.end())
        angles[SimSparkSend::effectorJoints[i]] += std::atof(found->second.c_str()) * cycleSeconds;
    }
    return frame;
  }

  void connectDebugClient()
  {
    cycle(); // the debug server listens from its first cycle on
    EXPECT_TRUE(client.connectTo(debugPort));
    cycle(); // a cycle to accept it
  }

  /** Sends a debug command and runs cycles until a reply line has arrived. */
  std::string command(const std::string& text, int cycles = 20)
  {
    return client.askWhileCycling(text, [this] { cycle(); }, cycles);
  }

  /** Ends the loop and destroys the modules (they write their configuration files). */
  void stop()
  {
    if(stopped)
      return;
    stopped = true;
    stopRequested = true;
    server.closeConnection();
    if(runner.joinable())
      runner.join();
    client.close();
    if(harness)
      harness->stop();
  }

  std::string readFile(const std::string& path) const { return harness->readFile(path); }
  QuenmarWalkingEngine* engine() const { return harness->module<QuenmarWalkingEngine>(); }

  FakeSimServer server;
  std::unique_ptr<ModuleHarness> harness;
  testsupport::DebugClient client;
  std::thread runner;
  bool started = false;
  bool stopped = false;
  int debugPort = 0;
  double time = 10.0;
  double angles[22] = {};
};

/** Runs `action` with standard output captured (the agent loop runs in another thread of this process). */
template <class Action> std::string captured(Action action)
{
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string lineStartingWith(const std::string& text, const std::string& start)
{
  const std::size_t at = text.find("\n" + start);
  if(at == std::string::npos)
    return text.compare(0, start.size(), start) == 0 ? text.substr(0, text.find('\n')) : "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}
} // namespace

TEST(WalkingEngineAgentTest, FirstStartCreatesTheParameterFileAndTheSecondLeavesIt)
{
  std::string file;
  const std::string first = captured([&] {
    Session session({}, 1.);
    ASSERT_TRUE(session.started);
    for(int i = 0; i < 5; ++i)
      session.cycle();
    session.connectDebugClient();
    EXPECT_EQ("module:WalkingEngine:saveParameters> Parameters saved.\n",
              session.command("dr module:WalkingEngine:saveParameters once\n"));
    session.stop();
    file = session.readFile("config/QuenmarWalkingEngine.cfg");
  });
  std::size_t count = 0;
  for(std::size_t at = first.find("No parameters loaded. Creating new parameters.\n"); at != std::string::npos;
      at = first.find("No parameters loaded. Creating new parameters.\n", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << first;

  const std::string params = lineStartingWith(file, "params=");
  EXPECT_EQ(0u, params.find("params={[standBikeRefX] 20.000000 [standStandbyRefX] 3.000000 [standComPosition] "
                            "{[x] 3.500000 [y] 50.000000 [z] 258.000000 }[standBodyTilt] 0.000000 "))
    << file;
  // Keys the engine read, written back after the orderly stop (player 2).
  for(const char* line : {"measuredComBiasX=0", "nao2_leftStepFactor=1", "nao2_rightStepFactor=1",
                          "nao2_walkRefX_overwrite=15"})
    EXPECT_EQ(lineStartingWith(file, line), line) << file;

  // A second start with that file: no message, the file byte for byte the same.
  std::string again;
  const std::string second = captured([&] {
    Session session({{"config/QuenmarWalkingEngine.cfg", file}}, 1.);
    ASSERT_TRUE(session.started);
    for(int i = 0; i < 5; ++i)
      session.cycle();
    session.stop();
    again = session.readFile("config/QuenmarWalkingEngine.cfg");
  });
  EXPECT_EQ(second.find("No parameters loaded"), std::string::npos) << second;
  EXPECT_EQ(again, file);
}

TEST(WalkingEngineAgentTest, HandEditedRecordWithMisspeltLabelsLoads)
{
  QuenmarWalkingEngine::Parameters parameters;
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  out.writeObject(parameters);
  const std::string edited = "[standStandbyRefX] 3.000000";
  text.replace(text.find(edited), edited.size(), "[standbyRefX] 5.500000");
  text.replace(text.find("[walkRefY] 50.000000"), 20, "[walkRefYY] 44.000000");

  const std::string printed = captured([&] {
    Session session({{"config/QuenmarWalkingEngine.cfg", "params=" + text + "\n"}}, 1.);
    ASSERT_TRUE(session.started);
    for(int i = 0; i < 3; ++i)
      session.cycle();
    EXPECT_EQ(session.engine()->getParameters().standStandbyRefX, 5.5f);
    EXPECT_EQ(session.engine()->getParameters().walkRefY, 44.f);
    EXPECT_NEAR(session.engine()->getParameters().walkK.x, 6.1652, 1e-4);
  });
  EXPECT_EQ(printed.find("No parameters loaded"), std::string::npos);
}

TEST(WalkingEngineAgentTest, StandingArmsAtSpeedZero)
{
  // Speed control with gain 1 and no damping sends the requested minus the
  // reported angle, here from all joints at 0: the walk's angles in degrees.
  std::map<std::string, std::string> values;
  captured([&] {
    Session session({{"config/QuenmarWalkingEngine.cfg", testsupport::shippedFile("config/QuenmarWalkingEngine.cfg")}},
                    1.);
    ASSERT_TRUE(session.started);
    session.cycle(); // DEAD
    values = effectorTexts(session.cycle());
  });
  EXPECT_EQ(values["lae2"], "11.4592");
  EXPECT_EQ(values["lae3"], "-90");
  EXPECT_EQ(values["rae2"], "-11.4592");
  EXPECT_EQ(values["rae3"], "90");
  // Arms hanging at the sides, as in the stand action.
  EXPECT_EQ(values["lae1"], "-90");
  EXPECT_EQ(values["rae1"], "-90");
  // Knees bent forward: negative on the simulated body, the same on both legs.
  EXPECT_LT(std::atof(values["lle4"].c_str()), -20.) << values["lle4"];
  EXPECT_EQ(values["lle4"], values["rle4"]);
}

TEST(WalkingEngineAgentTest, InstableUntilTheStanceHasBeenSteadyForLongerThanTheDelay)
{
  // The shipped configuration, as users start with it: no bias of the
  // measured centre of mass, so a still body that is exactly the kinematic
  // model has no steady error (a bias of 10 mm would keep its square at the
  // off threshold, and the walk would never start). Speed control with gain
  // 1/cycle makes every joint arrive at its request in one cycle.
  captured([&] {
    Session session({{"config/QuenmarWalkingEngine.cfg", testsupport::shippedFile("config/QuenmarWalkingEngine.cfg")}},
                    1. / cycleSeconds);
    ASSERT_TRUE(session.started);
    session.connectDebugClient();
    EXPECT_NE(session.command("get module:WalkingEngine:instable\n").find("instable true"), std::string::npos);

    // The mean of the last 100 squared errors must fall below the off
    // threshold, then stay there for more than 200 ms.
    int cycles = 0;
    while(cycles < 400 && session.engine()->isInstable())
    {
      session.cycle();
      ++cycles;
    }
    ASSERT_LT(cycles, 400);
    // Cleared in the first cycle more than 200 ms after the error fell low.
    const int now = session.harness->get<FrameInfo>()->timeMs;
    EXPECT_GT(now - session.engine()->stanceMonitor().stableSince(), 200);
    EXPECT_LE(now - session.engine()->stanceMonitor().stableSince(), 200 + 21); // one cycle, give or take the truncated millisecond
    EXPECT_NE(session.command("get module:WalkingEngine:instable\n").find("instable false"), std::string::npos);
  });
}
