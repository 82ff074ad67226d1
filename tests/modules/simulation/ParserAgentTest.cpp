// The perception parser in the real agent, fed by a fake simulation server on
// a loopback port.

#include <gtest/gtest.h>

#include <string>

#include "support/AgentScenario.h"
#include "support/ModuleLists.h"

TEST(ParserAgent, ReportsThePlayerNumberAndSurvivesMalformedMessages)
{
  testsupport::AgentScenario s;
  s.writeModules("[main]\n" + testsupport::serverConnectionModules + testsupport::parserModules);
  ASSERT_TRUE(s.start());
  testsupport::FakeSimServer& server = s.server;
  testsupport::AgentProcess& agent = s.agent;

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

  EXPECT_TRUE(s.stop("(time (now 12.58))(GS)"));
}
