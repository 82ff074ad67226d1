// How the playing agent ends: on SIGINT and SIGTERM promptly in whatever it
// is waiting for, and with a status a team script can trust when the server
// goes away.

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/Sanitizers.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
// What a person or a start script waits after Ctrl+C or SIGTERM before it kills.
constexpr double stopLimitSeconds = 1.0;
// Under AddressSanitizer every process end also poisons the memory of the
// globals again and scans all memory for leaks: on a loaded machine that alone
// takes one to three seconds, whatever the agent does. The wait that the
// signal has to cut short stays held to stopLimitSeconds (up to "Closing..."),
// and a teardown that hangs in a wait still overruns this allowance.
constexpr double sanitizedEndSeconds = testsupport::addressSanitized ? 4.0 : 0.0;

double secondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> playerArguments(int serverPort, const std::vector<std::string>& extra = {})
{
  std::vector<std::string> arguments = {"-c", "SimSparkConnection.port=" + std::to_string(serverPort), "-c",
                                        "SimSparkConnection.unum=1", "-c",
                                        "DebugModule.port=" + std::to_string(testsupport::freeLoopbackPort())};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

/** Starts the shipped player against the server and waits until it is admitted (it answered the team info). */
::testing::AssertionResult startAdmitted(AgentProcess& agent, FakeSimServer& server,
                                         const std::vector<std::string>& messages,
                                         const std::vector<std::string>& extra = {})
{
  testsupport::layOutPlayerDirectory(agent.workDir());
  agent.start(playerArguments(server.port(), extra));
  if(!server.waitForFrames(1, 30000))
    return ::testing::AssertionFailure() << "no scene message\n" << agent.output();
  for(std::size_t i = 0; i < 3; ++i)
    if(server.exchange(messages[i], nullptr, 30000).rfind("(no", 0) == 0)
      return ::testing::AssertionFailure() << "no answer to message " << i + 1 << "\n" << agent.output();
  return ::testing::AssertionSuccess();
}
} // namespace

TEST(AgentEnd, SignalEndsThePlayerWithinASecondInEveryWait)
{
  const std::vector<std::string> messages = testsupport::recordedPerceptions();
  struct State
  {
    const char* name;
    std::vector<std::string> extra;
    // Brings the admitted agent into the state; the server stays connected.
    std::function<void(FakeSimServer&)> enter;
  };
  const std::string next = FakeSimServer::frame(messages[3]);
  const std::vector<State> states = {
    {"waiting for the next message", {}, [](FakeSimServer&) {}},
    {"within a half-received message", {}, [&](FakeSimServer& server) { server.sendRaw(next.substr(0, 40)); }},
    {"within a length word", {}, [&](FakeSimServer& server) { server.sendRaw(next.substr(0, 2)); }},
    {"pausing before a reconnect",
     {"-c", "SimSparkConnection.reconnect=1"},
     [](FakeSimServer& server) { server.closeConnection(); }},
  };
  for(const State& state : states)
    for(const int signal : {SIGINT, SIGTERM})
    {
      SCOPED_TRACE(std::string(state.name) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
      FakeSimServer server;
      AgentProcess agent;
      ASSERT_TRUE(startAdmitted(agent, server, messages, state.extra));
      state.enter(server);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_TRUE(agent.isRunning()) << agent.output();

      const auto sent = std::chrono::steady_clock::now();
      agent.sendSignal(signal);
      // The run loop has left the wait; the teardown follows.
      ASSERT_TRUE(agent.waitForOutput("Closing...", 10000)) << agent.output();
      const double leftWait = secondsSince(sent);
      ASSERT_TRUE(agent.wait(10000)) << agent.output();
      const double ended = secondsSince(sent);
      EXPECT_LT(leftWait, stopLimitSeconds) << agent.output();
      EXPECT_LT(ended, stopLimitSeconds + sanitizedEndSeconds) << agent.output();
      EXPECT_EQ(agent.exitStatus(), 0) << agent.output() << agent.errorOutput();
      EXPECT_EQ(agent.errorOutput(), "");
      // A stop cut short is no broken message and no lost server.
      for(const char* complaint : {"timed out", "bytes read only", "Lost connection"})
        EXPECT_FALSE(testsupport::contains(agent.output(), complaint)) << complaint << "\n" << agent.output();
      EXPECT_EQ(testsupport::contains(agent.output(), "Ctrl+C pressed."), signal == SIGINT);
    }
}

TEST(AgentEnd, ServerGoneMidGameIsAFailureAndAfterGameOverANormalEnd)
{
  const std::vector<std::string> messages = testsupport::recordedPerceptions();
  std::string gameOver = messages[3];
  const std::size_t playMode = gameOver.find("(pm ");
  ASSERT_NE(playMode, std::string::npos);
  gameOver.replace(playMode, gameOver.find(')', playMode) - playMode + 1, "(pm GameOver)");

  struct Case
  {
    bool gameOverSent;
    int status;
    std::string errorLine;
  };
  for(const Case& c : {Case{false, 1, "agent: connection to 127.0.0.1:PORT lost\n"}, Case{true, 0, ""}})
  {
    SCOPED_TRACE(c.gameOverSent ? "after GameOver" : "mid-game");
    FakeSimServer server;
    AgentProcess agent;
    ASSERT_TRUE(startAdmitted(agent, server, messages));
    if(c.gameOverSent)
      server.exchange(gameOver);
    server.closeConnection();
    ASSERT_TRUE(agent.wait(20000)) << agent.output();
    EXPECT_EQ(agent.exitStatus(), c.status) << agent.output();
    std::string expected = c.errorLine;
    const std::size_t at = expected.find("PORT");
    if(at != std::string::npos)
      expected.replace(at, 4, std::to_string(server.port()));
    EXPECT_EQ(agent.errorOutput(), expected);
  }
}
