// start-team.sh: a whole team of real agents against a fake server, the
// arguments it refuses, and how it passes signals on to the players. The
// script runs with a temporary run folder (VELTRUNES_RUN_DIR), so the source
// tree is never written.

#include "support/AgentProcess.h"
#include "support/FakeTeamServer.h"
#include "support/LoopbackPorts.h"
#include "support/ShippedFiles.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeTeamServer;

namespace fs = std::filesystem;

namespace
{
std::string script() { return std::string(testsupport::sourceDir()) + "/start-team.sh"; }

std::string readFile(const fs::path& file)
{
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

/** A recorded message as the server sends it to player `unum` of the left team. */
std::string forPlayer(std::string message, int unum)
{
  const std::string recorded = "(GS (unum 1) (team left)";
  const std::size_t at = message.find(recorded);
  if(at != std::string::npos)
    message.replace(at, recorded.size(), "(GS (unum " + std::to_string(unum) + ") (team left)");
  return message;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while(!condition())
  {
    if(std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

/** Runs the script with these arguments and environment entries; its working directory is script.workDir(). */
void startScript(AgentProcess& process, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment)
{
  std::vector<std::string> command = {"bash", script()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  process.startCommand(command, environment);
}
} // namespace

TEST(TeamStart, ElevenAgentsConnectWithTheirNumbersAndAnswerEveryPerception)
{
  const std::vector<std::string> messages = testsupport::recordedPerceptions();
  ASSERT_EQ(messages.size(), 300u);
  const std::string team = "Ferrets_7";

  FakeTeamServer server;
  AgentProcess starter;
  const fs::path runDir = starter.path("run");
  startScript(starter, {"127.0.0.1", std::to_string(server.port()), team},
              {"VELTRUNES_RUN_DIR=" + runDir.string(), std::string("VELTRUNES_AGENT=") + testsupport::agentBinary()});

  ASSERT_TRUE(server.waitForClients(11, 30000)) << starter.output() << starter.errorOutput();
  const std::regex scene(R"(\(scene rsg/agent/nao/nao_hetero\.rsg ([0-4])\)\(syn\))");
  std::vector<int> typeOf(11, -1);
  for(std::size_t c = 0; c < 11; ++c)
  {
    ASSERT_TRUE(server.waitForFrames(c, 1, 10000)) << "client " << c;
    std::smatch match;
    const std::string first = server.frames(c)[0];
    ASSERT_TRUE(std::regex_match(first, match, scene)) << first;
    typeOf[c] = std::stoi(match[1]);
  }

  // The server's first message (no team yet) is answered by the init message
  // alone: its "(syn)" is the answer.
  const std::regex init(R"(\(init \(unum (\d+)\)\(teamname ([^)]*)\)\)\(syn\))");
  std::vector<int> unumOf(11, 0);
  std::set<int> unums;
  for(std::size_t c = 0; c < 11; ++c)
    ASSERT_TRUE(server.send(c, messages[0]));
  for(std::size_t c = 0; c < 11; ++c)
  {
    ASSERT_TRUE(server.waitForFrames(c, 2, 10000)) << "client " << c;
    const std::vector<std::string> frames = server.frames(c);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(frames[1], match, init)) << frames[1];
    EXPECT_EQ(match[2], team);
    unumOf[c] = std::stoi(match[1]);
    unums.insert(unumOf[c]);
  }
  std::set<int> allNumbers;
  for(int unum = 1; unum <= 11; ++unum)
    allNumbers.insert(unum);
  EXPECT_EQ(unums, allNumbers);

  // The server admits the whole team: at most 7 robots of one type, at least 3
  // types, at most 9 robots of the two most common types together.
  std::vector<int> perType(5, 0);
  for(std::size_t c = 0; c < 11; ++c)
  {
    ++perType[typeOf[c]];
    EXPECT_EQ(typeOf[c], unumOf[c] <= 7 ? 0 : unumOf[c] <= 9 ? 2 : 4) << "player " << unumOf[c];
  }
  std::sort(perType.rbegin(), perType.rend());
  EXPECT_LE(perType[0], 7);
  EXPECT_LE(perType[0] + perType[1], 9);
  EXPECT_GT(perType[2], 0);

  // Perceptions naming each player: exactly one effector frame each.
  std::size_t expected = 2;
  for(std::size_t m = 2; m < 12; ++m)
  {
    for(std::size_t c = 0; c < 11; ++c)
      ASSERT_TRUE(server.send(c, forPlayer(messages[m], unumOf[c])));
    ++expected;
    for(std::size_t c = 0; c < 11; ++c)
    {
      ASSERT_TRUE(server.waitForFrames(c, expected, 10000)) << "player " << unumOf[c] << ", message " << m + 1;
      const std::vector<std::string> frames = server.frames(c);
      ASSERT_EQ(frames.size(), expected) << "player " << unumOf[c] << ": more than one answer";
      const std::string& answer = frames.back();
      EXPECT_EQ(answer.compare(0, 5, "(he1 "), 0) << "player " << unumOf[c] << ": " << answer;
      EXPECT_EQ(answer.compare(answer.size() - 5, 5, "(syn)"), 0) << "player " << unumOf[c] << ": " << answer;
    }
  }

  // Every player in its own directory with its own configuration copy and
  // links to the data folders; nothing in the source tree.
  const fs::path source(testsupport::sourceDir());
  for(int unum = 1; unum <= 11; ++unum)
  {
    const fs::path dir = runDir / team / std::to_string(unum);
    EXPECT_EQ(readFile(dir / "config" / "modules.cfg"), readFile(source / "config" / "modules.cfg")) << dir;
    EXPECT_FALSE(fs::is_symlink(dir / "config")) << dir;
    EXPECT_TRUE(fs::is_symlink(dir / "actions")) << dir;
    EXPECT_TRUE(fs::equivalent(dir / "actions", source / "actions")) << dir;
    EXPECT_TRUE(fs::exists(dir / "output.log")) << dir;
  }
  EXPECT_FALSE(fs::exists(source / "run" / team));

  // Ctrl+C to the script reaches every player; each ends after the server's
  // next message, and nothing of the team is left running.
  starter.sendSignal(SIGINT);
  ASSERT_TRUE(waitFor(
    [&] {
      for(int unum = 1; unum <= 11; ++unum)
        if(readFile(runDir / team / std::to_string(unum) / "output.log").find("Ctrl+C pressed.") == std::string::npos)
          return false;
      return true;
    },
    10000))
    << starter.output();
  for(std::size_t c = 0; c < 11; ++c)
    server.send(c, forPlayer(messages[12], unumOf[c]));
  ASSERT_TRUE(starter.wait(20000)) << starter.output();
  EXPECT_EQ(starter.exitStatus(), 0) << starter.output() << starter.errorOutput();
  EXPECT_NE(starter.output().find("start-team.sh: all players ended"), std::string::npos) << starter.output();
  EXPECT_TRUE(waitFor([&] { return !starter.groupAlive(); }, 5000)) << "processes of the team are still running";
  EXPECT_TRUE(server.waitForAllDisconnected(5000));
}

TEST(TeamStart, RefusesBadArgumentsBeforeStartingAnything)
{
  struct Case
  {
    std::vector<std::string> arguments;
    const char* message;
    std::string robotTypes = "";
  };
  const std::string badType = "VELTRUNES_ROBOT_TYPES: expected NUMBER=TYPE, a player number from 1 to 11 and a "
                              "robot type from 0 to 4";
  const std::vector<Case> cases = {
    {{"127.0.0.1", "0"}, "bad port \"0\""},
    {{"127.0.0.1", "65536"}, "bad port \"65536\""},
    {{"127.0.0.1", "31OO"}, "bad port \"31OO\""},
    {{"127.0.0.1", "-1"}, "bad port \"-1\""},
    {{"127.0.0.1", ""}, "bad port \"\""},
    {{"127.0.0.1", "3100", "two words"}, "bad team name \"two words\""},
    {{"127.0.0.1", "3100", "a;touch x"}, "bad team name \"a;touch x\""},
    {{"127.0.0.1", "3100", "../up"}, "bad team name \"../up\""},
    {{"127.0.0.1", "3100", "$(id)"}, "bad team name \"$(id)\""},
    {{"127.0.0.1", "3100", "-rf"}, "bad team name \"-rf\""},
    {{"127.0.0.1", "3100", ""}, "bad team name \"\""},
    {{"-c", "3100"}, "bad host \"-c\""},
    {{"local host"}, "bad host \"local host\""},
    {{"127.0.0.1", "3100", "Veltrunes", "extra"}, "usage: bash start-team.sh"},
    {{}, "bad robot type \"12=0\"", "12=0"},
    {{}, "bad robot type \"0=2\"", "1=0 0=2"},
    {{}, "bad robot type \"3=5\"", "3=5"},
    {{}, "bad robot type \"3=-1\"", "3=-1"},
    {{}, "bad robot type \"3\"", "3"},
    {{}, "bad robot type \"*\"", "*"},
    {{}, "bad robot type \"1=99999999999999999999\"", "1=99999999999999999999"},
  };
  for(const Case& c : cases)
  {
    AgentProcess starter;
    const fs::path runDir = starter.path("run");
    startScript(starter, c.arguments,
                {"VELTRUNES_RUN_DIR=" + runDir.string(), std::string("VELTRUNES_AGENT=") + testsupport::agentBinary(),
                 "VELTRUNES_ROBOT_TYPES=" + c.robotTypes});
    ASSERT_TRUE(starter.wait(10000));
    EXPECT_EQ(starter.exitStatus(), 2) << c.message;
    EXPECT_NE(starter.errorOutput().find(c.message), std::string::npos) << starter.errorOutput();
    if(!c.robotTypes.empty())
    {
      EXPECT_NE(starter.errorOutput().find(badType), std::string::npos) << starter.errorOutput();
    }
    EXPECT_FALSE(fs::exists(runDir)) << c.message;
    EXPECT_FALSE(fs::exists(starter.path("x"))) << c.message;
  }
}

TEST(TeamStart, PassesHostPortAndNumbersOnAndKillsPlayersThatIgnoreTheStop)
{
  // A stand-in for the agent that records its arguments and working
  // directory, then ignores SIGINT: the first SIGTERM to the script is passed
  // on as SIGINT and changes nothing, the second kills the players.
  AgentProcess starter;
  const std::string standIn = starter.path("stand-in-agent");
  starter.writeFile("stand-in-agent", "#!/bin/sh\n"
                                      "echo \"$PWD $*\" > arguments.txt\n"
                                      "trap '' INT\n"
                                      "exec sleep 600\n");
  ASSERT_EQ(chmod(standIn.c_str(), 0755), 0);
  const fs::path runDir = starter.path("run");
  // Two players moved to other types; the others keep the team's default
  // types, which satisfy the server's rules (at most 7 of a type, at least 3
  // types, at most 9 of the two most common types).
  startScript(starter, {"localhost", "03101", "Cubs"},
              {"VELTRUNES_RUN_DIR=" + runDir.string(), "VELTRUNES_AGENT=" + standIn,
               "VELTRUNES_ROBOT_TYPES=7=1  09=3"});
  const int robotTypes[12] = {-1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 4};

  const fs::path teamDir = fs::canonical(starter.workDir()) / "run" / "Cubs";
  ASSERT_TRUE(waitFor(
    [&] {
      for(int unum = 1; unum <= 11; ++unum)
        if(readFile(teamDir / std::to_string(unum) / "arguments.txt").empty())
          return false;
      return true;
    },
    10000))
    << starter.output() << starter.errorOutput();
  for(int unum = 1; unum <= 11; ++unum)
  {
    const fs::path dir = teamDir / std::to_string(unum);
    EXPECT_EQ(readFile(dir / "arguments.txt"),
              dir.string() +
                " -c SimSparkConnection.ip=localhost -c SimSparkConnection.port=3101"
                " -c SimSparkConnection.teamname=Cubs -c SimSparkConnection.unum=" +
                std::to_string(unum) + " -c SimSparkConnection.robotType=" + std::to_string(robotTypes[unum]) +
                "\n");
  }

  starter.sendSignal(SIGTERM);
  // A loaded machine may take a while to run the script's trap: wait for its
  // word rather than a fixed pause.
  EXPECT_TRUE(waitFor([&] { return starter.output().find("stopping the players") != std::string::npos; }, 10000))
    << starter.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(starter.isRunning()) << starter.output();

  starter.sendSignal(SIGTERM);
  ASSERT_TRUE(starter.wait(10000)) << starter.output();
  EXPECT_EQ(starter.exitStatus(), 1);
  EXPECT_NE(starter.output().find("player 11 ended with status 137"), std::string::npos) << starter.output();
  EXPECT_TRUE(waitFor([&] { return !starter.groupAlive(); }, 5000)) << "players are still running";
}

// No server on the port: every player fails to connect, the script names each
// one with the reason on its own output, and ends with a failure status.
TEST(TeamStart, PlayersWithoutAServerAreNamedWithTheirReason)
{
  const int port = testsupport::freeLoopbackPort();
  AgentProcess starter;
  const fs::path runDir = starter.path("run");
  startScript(starter, {"127.0.0.1", std::to_string(port)},
              {"VELTRUNES_RUN_DIR=" + runDir.string(), std::string("VELTRUNES_AGENT=") + testsupport::agentBinary()});
  ASSERT_TRUE(starter.wait(30000)) << starter.output();
  EXPECT_EQ(starter.exitStatus(), 1) << starter.output();
  const std::string output = starter.output();
  for(int unum = 1; unum <= 11; ++unum)
    EXPECT_NE(output.find("start-team.sh: player " + std::to_string(unum) + ": connection to 127.0.0.1:" +
                          std::to_string(port) + " refused (status 1)\n"),
              std::string::npos)
        << output;
  EXPECT_NE(output.find("start-team.sh: all players ended"), std::string::npos) << output;
}
