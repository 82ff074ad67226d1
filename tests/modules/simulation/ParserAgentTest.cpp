// The perception parser in the real agent, fed by a fake simulation server on
// a loopback port.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

TEST(ParserAgent, ReportsThePlayerNumberAndSurvivesMalformedMessages)
{
  FakeSimServer server;
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", "[main]\n"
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
                                        "Parser JointData\n");
  agent.start({"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
               "SimSparkConnection.port=" + std::to_string(server.port())});
  ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(1));

  server.send("(time (now 12.5))(GS (unum 3) (team right) (t 0.00) (pm KickOff_Right))");
  ASSERT_TRUE(agent.waitForOutput("[Parser] received unum: 3\n", 20000)) << agent.output();

  // Truncated, garbage and a 60 KB word: reported, and the agent goes on.
  server.send("(time (now 12.52))(GS (t 0.02) (pm PlayOn))(See (B (pol 1 2 3))");
  ASSERT_TRUE(agent.waitForOutput("Parser error: syntax error, unexpected $end, expecting CBR \n", 20000))
    << agent.output();
  server.send(std::string(60000, 'x'));
  ASSERT_TRUE(agent.waitForOutput("Parser error: syntax error, unexpected STR, expecting OBR \n", 20000));
  server.send("(time (now 12.56))(GS (unum 4) (team left))");
  ASSERT_TRUE(agent.waitForOutput("[Parser] received unum: 4\n", 20000)) << agent.output();
  EXPECT_TRUE(agent.isRunning());

  agent.sendSignal(SIGINT);
  server.send("(time (now 12.58))(GS)");
  EXPECT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 0);
}
