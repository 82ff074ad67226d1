// The accelerometer-only body state and the configuration loaders in the real
// agent, fed by a fake simulation server on a loopback port.

#include "support/AgentScenario.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using testsupport::AgentScenario;
using testsupport::countOf;
using testsupport::shippedFile;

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
} // namespace

TEST(AccOnlyAgent, ForwardFallAfterNineteenCyclesAndTheConfigurationFiles)
{
  AgentScenario s;
  s.writeModules(agentModules);
  for(const char* name : {"config/JointCalibration.cfg", "config/RobotDimensions.cfg", "config/FieldDimensions.cfg"})
    s.copyShipped(name);
  ASSERT_TRUE(s.start());

  // The connection keeps only the newest of several waiting messages, so each
  // is sent once the previous cycle has logged its orientation.
  const std::string line = "[AccEvaluator] orientation = ";
  const int cycles = 20;
  for(int cycle = 1; cycle <= cycles; ++cycle)
  {
    ASSERT_TRUE(s.server.send(perception(cycle, 1.3)));
    ASSERT_TRUE(s.waitForOutputCount(line, cycle));
  }
  const std::string output = s.agent.output();
  EXPECT_EQ(countOf(output, line + "0\n"), 18) << output;
  EXPECT_EQ(countOf(output, line + "4\n"), 2) << output;
  EXPECT_LT(output.find(line + "0\n"), output.find(line + "4\n"));

  ASSERT_TRUE(s.stop(perception(cycles + 1, 1.3)));

  EXPECT_EQ(s.agent.readFile("config/CameraCalibration_nao3.cfg"),
            "bodyRollCorrection=0\nbodyTiltCorrection=0\ncameraRollCorrection=0\ncameraTiltCorrection=0\n"
            "upper2lowerRotation.x=0\nupper2lowerRotation.y=0\nupper2lowerRotation.z=0\n");
  EXPECT_EQ(s.agent.readFile("config/OdometryCalibration_nao3.cfg"), "majorDirTransWeight=0\n");
  // The shipped files are complete: nothing was added to them.
  EXPECT_EQ(s.agent.readFile("config/JointCalibration.cfg"), shippedFile("config/JointCalibration.cfg"));
  EXPECT_EQ(s.agent.readFile("config/FieldDimensions.cfg"), shippedFile("config/FieldDimensions.cfg"));
  EXPECT_TRUE(s.agent.fileExists("config/SkillKickParameters.0.cfg"));
}
