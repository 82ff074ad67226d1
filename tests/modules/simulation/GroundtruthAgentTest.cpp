// Ground truth in place of self-localisation, in the real agent: switched on
// from the command line, fed by a fake simulation server and read over the
// debug port.

#include "support/AgentScenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using testsupport::AgentScenario;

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
} // namespace

TEST(GroundtruthAgent, RightSideTruthBecomesTheRobotPoseInTheTeamFrame)
{
  AgentScenario s;
  s.writeModules(truthModules);
  s.useDebugPort();
  ASSERT_TRUE(s.start({"-c", "Parser.parseGroundtruth=1"}));

  // With -v the agent prints the main thread's timing once per cycle:
  // counting those lines paces the messages.
  const std::string cycleLine = "main thread timing";
  ASSERT_TRUE(s.server.send(perception(1)));
  ASSERT_TRUE(s.waitForOutputCount(cycleLine, 1));

  ASSERT_TRUE(s.connectDebugBinary("get representation:RobotPose\n"));

  // The debug module takes the connection and the command at the start of a
  // cycle and answers at the start of a later one: feed cycles until it has.
  std::string pose;
  testsupport::DebugClient::Record record;
  for(int cycle = 2; cycle < 12 && pose.empty(); ++cycle)
  {
    ASSERT_TRUE(s.server.send(perception(cycle)));
    ASSERT_TRUE(s.waitForOutputCount(cycleLine, cycle));
    while(pose.empty() && s.debug.receive(record, 50))
      if(record.type == 0 && record.payload.find("representation:RobotPose") != std::string::npos)
        pose = record.payload;
  }
  // (1, 2, 0.5) in the server frame is (-1, -2, 0.5 + pi) for the right side.
  EXPECT_NE(pose.find("[pose] {[rotation] 3.641593 [x] -1.000000 [y] -2.000000 }"), std::string::npos) << pose;
  EXPECT_NE(pose.find("[confidence] 1.000000"), std::string::npos) << pose;

  ASSERT_TRUE(s.stop(perception(20)));
}
