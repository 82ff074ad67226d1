// The accelerometer-only body state and the configuration loaders in the real
// agent, fed by a fake simulation server on a loopback port.

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const char* const agentModules = "[main]\n"
                                  "SimSparkConnection ServerMessage\n"
                                  "SimSparkConnection SimsparkInfo\n"
                                  "Parser FrameInfo\n"
                                  "Parser PlayerInfo\n"
                                  "Parser SensorData\n"
                                  "AccEvaluator FallState\n"
                                  "AccEvaluator UprightVec\n"
                                  "AccEvaluator Odometry\n"
                                  "AccEvaluator TorsoPose\n"
                                  "MotionConfigLoader JointCalibration\n"
                                  "MotionConfigLoader RobotDimensions\n"
                                  "CognitionConfigLoader FieldDimensions\n"
                                  "CognitionConfigLoader SkillKickParameters\n"
                                  "CognitionConfigLoader CameraInfo\n"
                                  "CognitionConfigLoader ColorConfiguration\n"
                                  "CognitionConfigLoader CameraCalibration\n"
                                  "CognitionConfigLoader OdometryCalibration\n";

// Player 3 with the torso leaning forward by `lean` rad. The server's
// accelerometer axes are (right, forward, up).
std::string perception(int cycle, double lean)
{
  char text[256];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 3) (team left) (t 0.00) (pm BeforeKickOff))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 %.4f %.4f))",
                10.0 + 0.02 * cycle, -9.81 * std::sin(lean), 9.81 * std::cos(lean));
  return text;
}

int count(const std::string& text, const std::string& part)
{
  int n = 0;
  for(std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string shippedFile(const std::string& name)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/config/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
} // namespace

TEST(AccOnlyAgent, ForwardFallAfterNineteenCyclesAndTheConfigurationFiles)
{
  FakeSimServer server;
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", agentModules);
  for(const char* name : {"JointCalibration.cfg", "RobotDimensions.cfg", "FieldDimensions.cfg"})
    agent.writeFile(std::string("config/") + name, shippedFile(name));
  agent.start({"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
               "SimSparkConnection.port=" + std::to_string(server.port())});
  ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(1));

  // The connection keeps only the newest of several waiting messages, so each
  // is sent once the previous cycle has logged its orientation.
  const std::string line = "[AccEvaluator] orientation = ";
  const auto waitForCycles = [&](int cycles) {
    // A generous deadline: a loaded machine may run a cycle late.
    for(const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::chrono::steady_clock::now() < deadline;)
    {
      if(count(agent.output(), line) >= cycles)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  const int cycles = 20;
  for(int cycle = 1; cycle <= cycles; ++cycle)
  {
    ASSERT_TRUE(server.send(perception(cycle, 1.3)));
    ASSERT_TRUE(waitForCycles(cycle)) << agent.output();
  }
  const std::string output = agent.output();
  EXPECT_EQ(count(output, line + "0\n"), 18) << output;
  EXPECT_EQ(count(output, line + "4\n"), 2) << output;
  EXPECT_LT(output.find(line + "0\n"), output.find(line + "4\n"));

  agent.sendSignal(SIGINT);
  server.send(perception(cycles + 1, 1.3));
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 0);

  EXPECT_EQ(agent.readFile("config/CameraCalibration_nao3.cfg"),
            "bodyRollCorrection=0\nbodyTiltCorrection=0\ncameraRollCorrection=0\ncameraTiltCorrection=0\n"
            "upper2lowerRotation.x=0\nupper2lowerRotation.y=0\nupper2lowerRotation.z=0\n");
  EXPECT_EQ(agent.readFile("config/OdometryCalibration_nao3.cfg"), "majorDirTransWeight=0\n");
  // The shipped files are complete: nothing was added to them.
  EXPECT_EQ(agent.readFile("config/JointCalibration.cfg"), shippedFile("JointCalibration.cfg"));
  EXPECT_EQ(agent.readFile("config/FieldDimensions.cfg"), shippedFile("FieldDimensions.cfg"));
  EXPECT_TRUE(agent.fileExists("config/SkillKickParameters.0.cfg"));
}
