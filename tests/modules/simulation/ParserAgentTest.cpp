// The perception parser in the real agent, fed by a fake simulation server on
// a loopback port.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "modules/motion/representations/JointRequest.h"
#include "modules/simulation/representations/Gamestate.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

namespace
{
/** The number after `prefix` in the message; NaN when the prefix is missing. */
double numberAfter(const std::string& message, const std::string& prefix)
{
  const std::size_t at = message.find(prefix);
  return at == std::string::npos ? std::nan("") : std::strtod(message.c_str() + at + prefix.size(), nullptr);
}

/** The message with the game-state items of a server fork after the standard ones, as that fork sends them. */
std::string withForkItems(const std::string& message)
{
  std::size_t end = message.find("(GS");
  for(int depth = 0; end < message.size(); ++end)
  {
    depth += message[end] == '(';
    depth -= message[end] == ')';
    if(depth == 0)
      break;
  }
  return message.substr(0, end) + " (k left) (ti ((1 penalty_none 0.000)) ())" + message.substr(end);
}
} // namespace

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

// The recorded perceptions as a server fork sends them, with two game-state
// items of its own. A remote program requests all joints at 0 and joint speed
// control runs with p_factor 1 and d_factor 0, so every effector value of an
// answer is minus the angle (deg) the message reported after its game state.
TEST(ParserAgent, ReadsEveryMessageOfAServerThatAddsGameStateItems)
{
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  ASSERT_EQ(messages.size(), 300u);
  for(std::string& message : messages)
    message = withForkItems(message);

  testsupport::AgentScenario s;
  s.writeModules("[main]\nDebugModule\n" + testsupport::serverConnectionModules + testsupport::parserModules +
                 "network JointRequest\n"
                 "JointPDControl JointRequestWithSpeeds\n"
                 "SimSparkSend\n");
  s.agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
  testsupport::NetworkPeer& remote = s.useNetworkPeer();
  s.useDebugPort();
  ASSERT_TRUE(s.start());

  JointRequest request;
  // The connection answers messages with "(syn)" and runs no cycle until one names the player.
  bool cycling = false;
  std::size_t next = 0;
  auto exchangeNext = [&] {
    ASSERT_LT(next, messages.size());
    const std::string& message = messages[next++];
    cycling = cycling || message.find("(unum") != std::string::npos;
    const std::string answer = s.exchange(message, [&] {
      if(!cycling)
        return;
      if(!remote.isConnected())
      {
        EXPECT_TRUE(remote.acceptAndReadRequests(1)) << s.agent.output();
      }
      EXPECT_TRUE(remote.send(request));
    });
    if(!cycling)
    {
      // "(syn)" alone, or for the first message the init message ending in it.
      const bool synOnly = answer == "(syn)" || (next == 1 && answer.rfind("(init ", 0) == 0 &&
                                                 answer.size() >= 5 && answer.compare(answer.size() - 5, 5, "(syn)") == 0);
      EXPECT_TRUE(synOnly) << answer << " for " << message;
      return;
    }
    const std::map<std::string, double> speeds = testsupport::effectorValues(answer);
    ASSERT_EQ(speeds.size(), 22u) << answer;
    std::string wrong;
    for(const char* perceptor : testsupport::jointPerceptorNames)
    {
      std::string effector = perceptor;
      effector[effector.find('j')] = 'e';
      const double angle = numberAfter(message, "(HJ (n " + std::string(perceptor) + ") (ax ");
      if(!(std::abs(speeds.at(effector) + angle) < 1e-3))
        wrong += " " + effector;
    }
    ASSERT_EQ(wrong, "") << " in the answer to message " << next - 1 << ": " << answer << "\n" << message;
  };

  while(next < 250)
    ASSERT_NO_FATAL_FAILURE(exchangeNext());
  ASSERT_TRUE(s.agent.waitForOutput("[Parser] received unum: 1\n", 20000)) << s.agent.output();

  // In play-on by now; the game state answered is the one of a message sent meanwhile.
  ASSERT_TRUE(s.connectDebug());
  const double earliest = numberAfter(messages[next - 1], "(t ");
  const std::map<std::string, std::string> replies = s.debug.getRepresentations({"Gamestate"}, exchangeNext);
  ASSERT_EQ(replies.count("Gamestate"), 1u) << s.agent.output();
  const std::string& gamestate = replies.at("Gamestate");
  EXPECT_EQ(testsupport::valueOf(gamestate, "playmodeInt"), playOn) << gamestate;
  const double latest = numberAfter(messages[next - 1], "(t ");
  EXPECT_GE(testsupport::valueOf(gamestate, "gametime"), earliest - 1e-6) << gamestate;
  EXPECT_LE(testsupport::valueOf(gamestate, "gametime"), latest + 1e-6) << gamestate;

  while(next < messages.size())
    ASSERT_NO_FATAL_FAILURE(exchangeNext());
  EXPECT_FALSE(testsupport::contains(s.agent.output(), "Parser error")) << s.agent.output();
  EXPECT_TRUE(s.stop(messages.back(), [&] { remote.send(request); }));
}
