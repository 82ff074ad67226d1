// The shipped playing configuration in the real agent: it sorts into an
// execution order and answers every message of a recorded game start (one
// agent, before kick-off and the first seconds of play) without a complaint.

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/ShippedFiles.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace fs = std::filesystem;

namespace
{
std::string readText(const fs::path& file)
{
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool containsNoCase(std::string text, std::string part)
{
  for(char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for(char& c : part)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(part) != std::string::npos;
}
} // namespace

TEST(ShippedConfiguration, SortsAndAnswersEveryRecordedMessageWithoutComplaint)
{
  const std::vector<std::string> messages = testsupport::recordedPerceptions();
  ASSERT_EQ(messages.size(), 300u);

  FakeSimServer server;
  AgentProcess agent;
  testsupport::layOutPlayerDirectory(agent.workDir());
  // -v: the modules' log lines are checked too.
  agent.start({"-v", "-c", "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
               "SimSparkConnection.unum=1"});
  ASSERT_TRUE(server.waitForFrames(1, 20000)) << agent.output();
  EXPECT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)");
  EXPECT_TRUE(agent.waitForOutput("Process main started.", 5000)) << agent.output();

  // The first message is answered by the init message, whose "(syn)" answers
  // it (it does not name the team yet). Later messages that do not name the
  // team get a bare "(syn)"; after that, every message gets one effector
  // frame: joint speeds (22 joints), maybe a say, "(syn)".
  std::size_t expected = 1;
  bool teamSeen = false;
  for(std::size_t i = 0; i < messages.size(); ++i)
  {
    const std::string& message = messages[i];
    ASSERT_TRUE(server.send(message)) << "message " << i + 1;
    expected += i == 0 && message.find("(unum") != std::string::npos ? 2 : 1;
    ASSERT_TRUE(server.waitForFrames(expected, 5000)) << "message " << i + 1 << "\n" << agent.output();
    const std::vector<std::string> frames = server.frames();
    ASSERT_EQ(frames.size(), expected) << "message " << i + 1 << ": more than one answer";
    if(i == 0)
    {
      EXPECT_EQ(frames[1], "(init (unum 1)(teamname Veltrunes))(syn)");
    }
    teamSeen = teamSeen || message.find("(team left)") != std::string::npos;
    const std::string& answer = frames.back();
    if(!teamSeen)
    {
      if(i > 0)
      {
        EXPECT_EQ(answer, "(syn)") << "message " << i + 1;
      }
    }
    else
    {
      EXPECT_EQ(answer.compare(0, 5, "(he1 "), 0) << "message " << i + 1 << ": " << answer;
      EXPECT_NE(answer.find("(rae4 "), std::string::npos) << "message " << i + 1 << ": " << answer;
      EXPECT_EQ(answer.compare(answer.size() - 5, 5, "(syn)"), 0) << "message " << i + 1 << ": " << answer;
    }
  }
  EXPECT_TRUE(teamSeen);

  agent.sendSignal(SIGINT);
  ASSERT_TRUE(agent.waitForOutput("Ctrl+C pressed.", 5000));
  server.send(messages.back()); // the agent waits for the server before it looks at the stop flag
  ASSERT_TRUE(agent.wait(10000)) << agent.output();
  EXPECT_EQ(agent.exitStatus(), 0) << agent.output();

  // The recorded robot lies still with the same joint angles in many cycles;
  // the parser's warning about that is expected. Nothing else may complain.
  const std::string output = agent.output() + agent.errorOutput();
  for(const std::string& line : testsupport::splitLines(output))
    for(const char* complaint : {"could not", "not found", "error", "cannot", "failed", "missing"})
      EXPECT_FALSE(containsNoCase(line, complaint)) << line;
  EXPECT_NE(output.find("[Parser] WARNING: Same joint angles received!"), std::string::npos);
  EXPECT_NE(output.find("[BehaviorCombinator] active behavior: BeforeKickOff"), std::string::npos);
  EXPECT_NE(output.find("[BehaviorCombinator] active behavior: Goalie"), std::string::npos);

  // The shipped files hold every key the playing agent reads: a run from the
  // checkout adds no file and rewrites none (a user's `git status` stays clean).
  const fs::path shipped = fs::path(testsupport::sourceDir()) / "config";
  for(const auto& entry : fs::directory_iterator(agent.path("config")))
  {
    const fs::path original = shipped / entry.path().filename();
    ASSERT_TRUE(fs::exists(original)) << "the agent created config/" << entry.path().filename().string();
    EXPECT_EQ(readText(entry.path()), readText(original)) << "the agent rewrote config/" << entry.path().filename().string();
  }
}
