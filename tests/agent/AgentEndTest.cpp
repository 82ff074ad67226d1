// How the playing agent ends: on SIGINT and SIGTERM promptly in whatever it
// is waiting for, and with a status a team script can trust when the server
// goes away.

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/Sanitizers.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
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
/**
 * Sends the signal to the running agent and expects it to end within the
 * limit, with status 0, nothing on standard error and none of `complaints` in
 * its output.
 */
void expectPromptQuietEnd(AgentProcess& agent, int signal, const std::vector<const char*>& complaints,
                          bool leavesRunLoop = false)
{
  const auto sent = std::chrono::steady_clock::now();
  agent.sendSignal(signal);
  if(leavesRunLoop)
  {
    // The run loop has left the wait; the teardown follows.
    ASSERT_TRUE(agent.waitForOutput("Closing...", 10000)) << agent.output();
    EXPECT_LT(secondsSince(sent), stopLimitSeconds) << agent.output();
  }
  ASSERT_TRUE(agent.wait(10000)) << agent.output();
  EXPECT_LT(secondsSince(sent), stopLimitSeconds + sanitizedEndSeconds) << agent.output();
  EXPECT_EQ(agent.exitStatus(), 0) << agent.output() << agent.errorOutput();
  EXPECT_EQ(agent.errorOutput(), "");
  for(const char* complaint : complaints)
    EXPECT_FALSE(testsupport::contains(agent.output(), complaint)) << complaint << "\n" << agent.output();
  EXPECT_EQ(testsupport::contains(agent.output(), "Ctrl+C pressed."), signal == SIGINT);
}

/**
 * A listening port whose queue of connections is full: the system drops a
 * further connect's requests, so that connect waits as for a host that does
 * not answer.
 */
class SilentServer
{
public:
  SilentServer()
  {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 0) != 0 ||
       ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    portNumber = ntohs(address.sin_port);
    for(int& filler : fillers)
    {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the queue fills
  }
  ~SilentServer()
  {
    for(const int filler : fillers)
      ::close(filler);
    ::close(listener);
  }
  int port() const { return portNumber; }

private:
  int listener = -1;
  int fillers[3] = {-1, -1, -1};
  int portNumber = 0;
};
} // namespace

TEST(AgentEnd, SignalEndsAConnectTheServerDoesNotAnswerInAnyThread)
{
  // The shipped layout connects in the main thread, which the signal reaches;
  // a process of its own connects in a thread the signal does not reach.
  const struct
  {
    const char* name;
    std::string modules; // module configuration written for the case; "" for the shipped one
  } layouts[] = {
      {"connecting in the main thread", ""},
      {"connecting in a process thread",
       "[Main]\nDebugModule\n[Connection]\nSimSparkConnection ServerMessage\nSimSparkConnection SimsparkInfo\n"},
  };
  for(const auto& layout : layouts)
    for(const int signal : {SIGINT, SIGTERM})
    {
      SCOPED_TRACE(std::string(layout.name) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
      SilentServer server;
      ASSERT_NE(server.port(), 0);
      AgentProcess agent;
      testsupport::layOutPlayerDirectory(agent.workDir());
      std::vector<std::string> extra;
      if(!layout.modules.empty())
      {
        agent.writeFile("config/connect-modules.cfg", layout.modules);
        extra = {"-c", "controller.modules=config/connect-modules.cfg"};
      }
      agent.start(playerArguments(server.port(), extra));
      ASSERT_TRUE(agent.waitForOutput("Executing modules", 30000)) << agent.output() << agent.errorOutput();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ASSERT_TRUE(agent.isRunning()) << agent.output() << agent.errorOutput();
      ASSERT_FALSE(testsupport::contains(agent.output(), "failed")) << "the connect must still wait\n" << agent.output();

      // Cut short by the stop: no failed connect is reported.
      expectPromptQuietEnd(agent, signal, {"failed"});
    }
}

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

      // A stop cut short is no broken message and no lost server.
      expectPromptQuietEnd(agent, signal, {"timed out", "bytes read only", "Lost connection"}, true);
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
