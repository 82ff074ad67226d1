// The server connection end to end: the real agent binary against a fake
// simulation server on a loopback port.

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const std::string connectionOnly = "[main]\n"
                                   "SimSparkConnection ServerMessage\n"
                                   "SimSparkConnection SimsparkInfo\n";

const std::string withParser = connectionOnly + "Parser FrameInfo\n"
                                                "Parser PlayerInfo\n"
                                                "Parser Gamestate\n"
                                                "Parser JointData\n";

const std::string noTeamInfo = "(time (now 2.260))(GS (sl 0) (sr 0) (t 0.000) (pm BeforeKickOff))"
                               "(HJ (n hj1) (ax -0.000))(HJ (n hj2) (ax -0.000))";
const std::string teamInfo = "(time (now 2.300))(GS (unum 1) (team left) (sl 0) (sr 0) (t 0.000) "
                             "(pm BeforeKickOff))(HJ (n hj1) (ax 0.000))(HJ (n hj2) (ax 0.000))";

const std::string gameOver = "(time (now 602.300))(GS (unum 1) (team left) (sl 1) (sr 0) (t 600.000) "
                             "(pm GameOver))(HJ (n hj1) (ax 0.000))(HJ (n hj2) (ax 0.000))";

std::vector<std::string> agentArguments(int port, const std::vector<std::string>& extra = {})
{
  std::vector<std::string> arguments = {"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                                        "SimSparkConnection.port=" + std::to_string(port)};
  for(const std::string& argument : extra)
    arguments.push_back(argument);
  return arguments;
}

std::size_t count(const std::string& text, const std::string& part)
{
  std::size_t n = 0;
  for(std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

class ConnectionTest : public ::testing::Test
{
protected:
  void start(const std::vector<std::string>& extra = {}, const std::string& modules = connectionOnly)
  {
    agent.writeFile("config/modules.cfg", modules);
    agent.start(agentArguments(server.port(), extra));
    ASSERT_TRUE(server.waitForConnection(20000)) << agent.output();
  }

  // Sends one message, closes the connection once the agent has answered it and
  // returns what the agent printed on standard error; it must end as a failure.
  std::string errorAfterClosingBehind(const std::string& message)
  {
    server.send(message);
    EXPECT_TRUE(server.waitForFrames(2));
    server.closeConnection();
    EXPECT_TRUE(agent.wait(20000));
    EXPECT_EQ(agent.exitStatus(), 1);
    return agent.errorOutput();
  }

  void TearDown() override
  {
    if(agent.isRunning())
    {
      server.closeConnection();
      if(!agent.wait(20000))
        agent.sendSignal(SIGKILL);
    }
  }

  FakeSimServer server;
  AgentProcess agent;
};
} // namespace

TEST_F(ConnectionTest, SceneThenInitAfterFirstMessageThenSynUntilTeamInfo)
{
  start();
  ASSERT_TRUE(server.waitForFrames(1));
  EXPECT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)");
  EXPECT_EQ(FakeSimServer::frame(server.frames()[0]).substr(0, 4), std::string("\0\0\0\x2B", 4));

  // Nothing more until the server speaks.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server.frameCount(), 1u);

  // The first message: the init message, whose "(syn)" answers it; a second
  // "(syn)" would let a server in sync mode run a step ahead.
  server.send(noTeamInfo);
  ASSERT_TRUE(server.waitForFrames(2));
  EXPECT_EQ(server.frames()[1], "(init (unum 0)(teamname Veltrunes))(syn)");
  EXPECT_EQ(FakeSimServer::frame(server.frames()[1]).substr(0, 4), std::string("\0\0\0\x28", 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.frameCount(), 2u);

  // Each further message without team info gets exactly one "(syn)" (sent one
  // at a time: messages waiting together are drained and only the last kept).
  server.send(noTeamInfo);
  ASSERT_TRUE(server.waitForFrames(3));
  server.send(noTeamInfo);
  ASSERT_TRUE(server.waitForFrames(4));
  EXPECT_EQ(server.frames()[2], "(syn)");
  EXPECT_EQ(server.frames()[3], "(syn)");
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] Discarding message without team info.", 20000));
  EXPECT_EQ(count(agent.output(), "[SimSparkConnection] Discarding message without team info."), 3u);
  EXPECT_EQ(count(agent.output(), "[SimSparkConnection] sending init message: "
                                  "(init (unum 0)(teamname Veltrunes))(syn)"),
            1u);

  // The first message with team info is delivered, and so is every later one.
  server.send(teamInfo);
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + teamInfo, 20000));
  server.send(noTeamInfo);
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + noTeamInfo, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.frameCount(), 4u);
  EXPECT_EQ(count(agent.output(), "Discarding message without team info."), 3u);
}

TEST_F(ConnectionTest, SceneAndInitFollowTheConfiguration)
{
  struct Case
  {
    std::vector<std::string> overrides;
    std::string scene;
    std::string init;
  };
  const std::vector<Case> cases = {
    {{"-c", "SimSparkConnection.robotType=4"}, "(scene rsg/agent/nao/nao_hetero.rsg 4)(syn)",
     "(init (unum 0)(teamname Veltrunes))(syn)"},
    {{"-c", "SimSparkConnection.teamname=Team_2-b"}, "(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)",
     "(init (unum 0)(teamname Team_2-b))(syn)"},
    {{"-c", "SimSparkConnection.unum=7", "-c", "SimSparkConnection.rsg_layout=rsg/agent/nao/other.rsg"},
     "(scene rsg/agent/nao/other.rsg 0)(syn)", "(init (unum 7)(teamname Veltrunes))(syn)"},
  };
  for(const Case& c : cases)
  {
    FakeSimServer server;
    AgentProcess agent;
    agent.writeFile("config/modules.cfg", connectionOnly);
    agent.start(agentArguments(server.port(), c.overrides));
    ASSERT_TRUE(server.waitForFrames(1));
    EXPECT_EQ(server.frames()[0], c.scene);
    server.send(teamInfo);
    ASSERT_TRUE(server.waitForFrames(2));
    EXPECT_EQ(server.frames()[1], c.init);
    // The server closes right behind the message that ends the game.
    server.send(gameOver);
    server.closeConnection();
    EXPECT_TRUE(agent.wait(20000));
    EXPECT_EQ(agent.exitStatus(), 0);
  }
}

TEST_F(ConnectionTest, ParserWithoutConnectionCannotBeOrdered)
{
  const int port = testsupport::freeLoopbackPort();
  agent.writeFile("config/modules.cfg", "[main]\nParser FrameInfo\n");
  EXPECT_EQ(agent.run(agentArguments(port), 10000), 1);
  const std::string out = agent.output();
  EXPECT_NE(out.find("    ServerMessage (required by Parser)"), std::string::npos) << out;
  EXPECT_NE(out.find("Could not initialize main process!"), std::string::npos) << out;
  EXPECT_NE(out.find("Closing..."), std::string::npos) << out;
  EXPECT_EQ(out.find("(CommUnit)"), std::string::npos) << out;
}

TEST_F(ConnectionTest, NoServerListeningEndsAfterTwoAttempts)
{
  const int port = testsupport::freeLoopbackPort();
  agent.writeFile("config/modules.cfg", connectionOnly);
  const auto before = std::chrono::steady_clock::now();
  // A player that never reached its server failed: status 1 and one line on standard error for the start script.
  EXPECT_EQ(agent.run(agentArguments(port), 10000), 1);
  EXPECT_EQ(agent.errorOutput(), "agent: connection to 127.0.0.1:" + std::to_string(port) + " refused\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  const std::string out = agent.output();
  const std::string refused =
      "(CommUnit) connection to (127.0.0.1:" + std::to_string(port) + ") failed with: Connection refused";
  EXPECT_EQ(count(out, refused), 2u) << out;
  EXPECT_EQ(count(out, "[SimSparkConnection] Lost connection to server!"), 1u) << out;
  EXPECT_GE(seconds, 1.0);
}

TEST_F(ConnectionTest, LostConnectionInTheGameEndsTheProgramWithAFailure)
{
  start();
  ASSERT_TRUE(server.waitForFrames(1));
  // A team script must tell a crashed server from the end of a game.
  EXPECT_EQ(errorAfterClosingBehind(teamInfo),
            "agent: connection to 127.0.0.1:" + std::to_string(server.port()) + " lost\n");
  EXPECT_NE(agent.output().find("[SimSparkConnection] Lost connection to server!"), std::string::npos);
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(ConnectionTest, ServerClosingAfterGameOverIsANormalEnd)
{
  start();
  ASSERT_TRUE(server.waitForFrames(1));
  server.send(teamInfo);
  ASSERT_TRUE(server.waitForFrames(2));
  server.send(gameOver);
  ASSERT_TRUE(server.waitForDelivery());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server.closeConnection();
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 0);
  EXPECT_EQ(agent.errorOutput(), "");
  EXPECT_NE(agent.output().find("the server at 127.0.0.1:" + std::to_string(server.port()) + " closed the connection"),
            std::string::npos)
      << agent.output();
}

TEST_F(ConnectionTest, ReconnectAfterLostConnection)
{
  start({"-c", "SimSparkConnection.reconnect=1"});
  ASSERT_TRUE(server.waitForFrames(1));
  server.send(teamInfo);
  ASSERT_TRUE(server.waitForFrames(2));
  const auto closed = std::chrono::steady_clock::now();
  server.closeConnection();

  // About a second later: a new connection that starts over with the scene message.
  ASSERT_TRUE(server.waitForFrames(3, 20000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(server.frames()[2], "(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)");
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(agent.output().find("Lost connection to server!"), std::string::npos);

  // The new connection sends the init message again after the server's first message.
  server.send(teamInfo);
  ASSERT_TRUE(server.waitForFrames(4));
  EXPECT_EQ(server.frames()[3], "(init (unum 0)(teamname Veltrunes))(syn)");
  agent.sendSignal(SIGINT);
  server.send(teamInfo);
  EXPECT_TRUE(agent.wait(20000));
}

// Ctrl+C while the agent waits for a server that has gone silent ends the
// agent at once, not at the end of the 60 s receive round: with the connection
// in the main thread (the signal interrupts its wait) and in a process thread
// of its own (the signal goes to the main thread).
TEST(ConnectionCtrlC, SilentServerEndsPromptly)
{
  const std::vector<std::string> configurations = {
    connectionOnly, "[server]\nSimSparkConnection ServerMessage\nSimSparkConnection SimsparkInfo\n[other]\n"};
  for(const std::string& modules : configurations)
  {
    FakeSimServer server;
    AgentProcess agent;
    agent.writeFile("config/modules.cfg", modules);
    agent.start(agentArguments(server.port()));
    ASSERT_TRUE(server.waitForFrames(1, 10000)) << agent.output();
    server.send(teamInfo);
    ASSERT_TRUE(server.waitForFrames(2, 10000)) << agent.output(); // init: the agent waits for the next message
    // Nothing is sent from here on; the agent is in its blocking wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto interrupted = std::chrono::steady_clock::now();
    agent.sendSignal(SIGINT);
    // Generous for a loaded machine; without the stop the wait would last 60 s.
    ASSERT_TRUE(agent.wait(15000)) << modules << agent.output();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - interrupted).count();
    EXPECT_EQ(agent.exitStatus(), 0) << modules;
    const std::string output = agent.output();
    const std::size_t pressed = output.find("Ctrl+C pressed.");
    ASSERT_NE(pressed, std::string::npos) << output;
    EXPECT_NE(output.find("Closing...", pressed), std::string::npos) << output;
    for(const char* error : {"(CommUnit)", "Lost connection", "bytes read only", "ERROR", "Error"})
      EXPECT_EQ(output.find(error), std::string::npos) << error << "\n" << output;
    EXPECT_EQ(agent.errorOutput(), "") << modules;
    RecordProperty(modules.rfind("[main]", 0) == 0 ? "secondsToEndOneProcess" : "secondsToEndTwoProcesses",
                   std::to_string(seconds));
  }
}

TEST_F(ConnectionTest, TwoWaitingMessagesDeliverTheLater)
{
  start({}, withParser);
  ASSERT_TRUE(server.waitForFrames(1));
  server.send(teamInfo);
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + teamInfo, 20000));
  const std::string first = "(time (now 3.000))(GS (t 0.70) (pm PlayOn))";
  const std::string second = "(time (now 3.020))(GS (t 0.72) (pm PlayOn))";
  server.sendTwoInOneWrite(first, second);
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + second, 20000));
  const std::string out = agent.output();
  EXPECT_EQ(count(out, "[SimSparkConnection] WARNING: received two messages!"), 1u);
  EXPECT_EQ(out.find("[SimSparkConnection] " + first), std::string::npos);
}

TEST_F(ConnectionTest, LongMessageIsDeliveredWhole)
{
  start({}, withParser);
  ASSERT_TRUE(server.waitForFrames(1));
  server.send(teamInfo);
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + teamInfo, 20000));
  // 60 KB of heard messages: far longer than a log line; the agent keeps going.
  std::string message = "(time (now 4.000))(GS (t 1.00) (pm PlayOn))";
  while(message.size() < 60000)
    message += "(hear 1.00 self 0123456789abcdefghij)";
  server.send(message);
  const std::string next = "(time (now 4.020))(GS (t 1.02) (pm PlayOn))";
  server.send(next);
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + next, 20000)) << agent.output().size();
  EXPECT_TRUE(agent.isRunning());
}

TEST_F(ConnectionTest, PrivateServerIsStartedWithFreePortsAndStopped)
{
  // The script stands in for rcssserver3d: it records its arguments and runs
  // until SIGINT. Nothing listens on its ports, so the agent gives up after
  // its second connect (which restarts the server) and stops the server at exit.
  const std::string script = agent.path("bin/fake_rcssserver3d.sh");
  agent.writeFile("bin/fake_rcssserver3d.sh", "#!/bin/sh\n"
                                              "echo \"$@\" >> '" +
                                                  agent.path("server_args.txt") +
                                                  "'\n"
                                                  "trap 'exit 0' INT\n"
                                                  "while :; do sleep 0.05; done\n");
  chmod(script.c_str(), 0755);
  agent.writeFile("config/modules.cfg", connectionOnly);
  // Never connected: a failure.
  ASSERT_EQ(agent.run(agentArguments(server.port(), {"-c", "SimSparkConnection.startSimspark=1", "-c",
                                                     "SimSparkConnection.startSimsparkCmd=" + script}),
                      60000),
            1);
  const std::string out = agent.output();
  const std::size_t at = out.find("Starting simspark on ");
  ASSERT_NE(at, std::string::npos) << out;
  int agentPort = 0, serverPort = 0;
  char host[256] = {0};
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Starting simspark on %255s using ports %d and %d.", host, &agentPort,
                        &serverPort),
            3);
  EXPECT_EQ(serverPort, agentPort + 100);
  const std::string args = agent.readFile("server_args.txt");
  EXPECT_EQ(args.substr(0, args.find('\n')),
            "--agent-port " + std::to_string(agentPort) + " --server-port " + std::to_string(serverPort));
  EXPECT_NE(out.find("(CommUnit) connection to (127.0.0.1:" + std::to_string(agentPort) + ") failed"),
            std::string::npos);
  // One stop at the restart before the second connect, one at program exit.
  EXPECT_EQ(count(out, "Starting simspark on "), 2u) << out;
  EXPECT_EQ(count(out, "Simspark stopped."), 2u) << out;
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(ConnectionTest, MissingPrivateServerCommandIsReported)
{
  agent.writeFile("config/modules.cfg", connectionOnly);
  ASSERT_EQ(agent.run(agentArguments(server.port(), {"-c", "SimSparkConnection.startSimspark=1", "-c",
                                                     "SimSparkConnection.startSimsparkCmd=no_such_rcssserver3d"}),
                      60000),
            1);
  const std::string out = agent.output();
  EXPECT_NE(out.find("SimsparkStarter: cannot run 'no_such_rcssserver3d': No such file or directory"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Simspark stopped."), std::string::npos) << out;
}

// The server may send its first messages back to back (within a millisecond
// in sync mode); the one naming the player's number and side must not be
// lost among them, or the player never plays.
TEST_F(ConnectionTest, MessagesWaitingBeforeThePlayerIsNamedAreReadInOrder)
{
  start();
  ASSERT_TRUE(server.waitForFrames(1));
  ASSERT_TRUE(server.sendRaw(FakeSimServer::frame(noTeamInfo) + FakeSimServer::frame(noTeamInfo) +
                             FakeSimServer::frame(teamInfo)));
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + teamInfo, 20000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<std::string> frames = server.frames();
  ASSERT_EQ(frames.size(), 3u) << "one answer for each message before the team info";
  EXPECT_EQ(frames[1], "(init (unum 0)(teamname Veltrunes))(syn)");
  EXPECT_EQ(frames[2], "(syn)");
  EXPECT_EQ(count(agent.output(), "Discarding message without team info."), 2u);

  // Once the player is known, messages waiting together are drained and the newest kept.
  const std::string later = "(time (now 2.340))(GS (unum 1) (team left) (sl 0) (sr 0) (t 0.040) (pm BeforeKickOff))";
  const std::string newest = "(time (now 2.360))(GS (unum 1) (team left) (sl 0) (sr 0) (t 0.060) (pm BeforeKickOff))";
  ASSERT_TRUE(server.sendTwoInOneWrite(later, newest));
  ASSERT_TRUE(agent.waitForOutput("[SimSparkConnection] " + newest, 20000)) << agent.output();
  EXPECT_EQ(count(agent.output(), "[SimSparkConnection] " + later), 0u);
}

// A player the server never names (team full, number taken, a robot type
// rule broken) says so on standard error and ends as a failure.
TEST_F(ConnectionTest, PlayerTheServerDoesNotAdmitEndsWithAFailure)
{
  start({"-c", "SimSparkConnection.unum=9", "-c", "SimSparkConnection.robotType=1"});
  ASSERT_TRUE(server.waitForFrames(1));
  for(int i = 0; i < 249; ++i)
  {
    server.send(noTeamInfo);
    ASSERT_TRUE(server.waitForFrames(static_cast<std::size_t>(i) + 2, 20000)) << i;
  }
  EXPECT_TRUE(agent.isRunning());
  server.send(noTeamInfo);
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.exitStatus(), 1);
  EXPECT_EQ(agent.errorOutput(),
            "agent: the server did not admit player 9 of team Veltrunes (robot type 1) within 250 messages: the "
            "team may be full, the number taken or the robot type not allowed\n");
  EXPECT_EQ(server.frameCount(), 250u) << "scene, init and a (syn) for each message before the last";
}

// A server may also drop such a player at once, after its first message.
TEST_F(ConnectionTest, PlayerDroppedBeforeItIsNamedIsReportedAsNotAdmitted)
{
  start({"-c", "SimSparkConnection.unum=1", "-c", "SimSparkConnection.robotType=2"});
  ASSERT_TRUE(server.waitForFrames(1));
  EXPECT_EQ(errorAfterClosingBehind(noTeamInfo),
            "agent: the server at 127.0.0.1:" + std::to_string(server.port()) +
                " closed the connection before it admitted player 1 of team Veltrunes (robot type 2): the team may "
                "be full, the number taken or the robot type not allowed\n");
}
