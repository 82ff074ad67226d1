// The agent as it is shipped: the repository's config/ and actions/ copied into
// the working directory, the real agent binary against a fake simulation
// server that plays back the recorded messages of a real server.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/TestPaths.h"

using testsupport::AgentProcess;
using testsupport::FakeSimServer;
using testsupport::freeLoopbackPort;

namespace
{
std::vector<std::string> recordedMessages()
{
  std::ifstream in(std::string(testsupport::sourceDir()) + "/tests/data/perceptions-one-agent.txt");
  std::vector<std::string> messages;
  for(std::string line; std::getline(in, line);)
    if(!line.empty())
      messages.push_back(line);
  return messages;
}

bool isEffectorFrame(const std::string& frame)
{
  return frame.find("(he1 ") != std::string::npos && frame.find("(rle6 ") != std::string::npos &&
         frame.size() >= 5 && frame.compare(frame.size() - 5, 5, "(syn)") == 0;
}
} // namespace

// Every message is answered with exactly one effector frame once the server
// has named the player (the messages before that are only acknowledged), the
// agent prints no error on the way and ends cleanly on Ctrl+C.
TEST(ShippedAgent, RecordedGameIsAnsweredMessageByMessage)
{
  const std::vector<std::string> messages = recordedMessages();
  ASSERT_EQ(messages.size(), 300u);
  std::size_t teamInfo = 0;
  while(teamInfo < messages.size() && messages[teamInfo].find("(unum ") == std::string::npos)
    ++teamInfo;
  ASSERT_LT(teamInfo, messages.size());

  AgentProcess agent;
  const std::filesystem::path source(testsupport::sourceDir());
  for(const char* folder : {"config", "actions"})
    std::filesystem::copy(source / folder, agent.path(folder), std::filesystem::copy_options::recursive);
  FakeSimServer server;
  agent.start({"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
               "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
               "DebugModule.port=" + std::to_string(freeLoopbackPort())});
  ASSERT_TRUE(server.waitForFrames(1, 20000)) << agent.output();
  EXPECT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)");

  // The first message is answered by the init message (its "(syn)" is the
  // answer); later messages without the player's number get a bare "(syn)".
  std::size_t expected = 1;
  for(std::size_t i = 0; i < messages.size(); ++i)
  {
    expected += i == 0 && messages[i].find("(unum") != std::string::npos ? 2 : 1;
    ASSERT_TRUE(server.send(messages[i])) << i;
    ASSERT_TRUE(server.waitForFrames(expected, 20000)) << "message " << i << "\n" << agent.output();
    const std::vector<std::string> frames = server.frames();
    ASSERT_EQ(frames.size(), expected) << "message " << i << " answered more than once";
    if(i < teamInfo)
    {
      if(i > 0) // the first one is answered by the init message
      {
        EXPECT_EQ(frames.back(), "(syn)") << i;
      }
    }
    else
      EXPECT_TRUE(isEffectorFrame(frames.back())) << i << ": " << frames.back();
  }
  EXPECT_EQ(server.frames()[1].rfind("(init (unum 0)(teamname Veltrunes))", 0), 0u) << server.frames()[1];

  agent.sendSignal(SIGINT);
  ASSERT_TRUE(agent.wait(20000)) << agent.output();
  EXPECT_EQ(agent.exitStatus(), 0);
  EXPECT_EQ(server.frameCount(), expected);

  const std::string output = agent.output();
  const std::size_t pressed = output.find("Ctrl+C pressed.");
  ASSERT_NE(pressed, std::string::npos) << output;
  EXPECT_NE(output.find("Closing...", pressed), std::string::npos);
  for(const char* error : {"ERROR", "Error", "error", "FAILED", "failed", "not found", "Could not", "cannot",
                           "Lost connection", "(CommUnit)", "WARNING: received two messages"})
    EXPECT_EQ(output.find(error), std::string::npos) << "\"" << error << "\" in\n" << output;
  EXPECT_EQ(agent.errorOutput(), "");
}
