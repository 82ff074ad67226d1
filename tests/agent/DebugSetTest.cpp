// Bad values set over the debug port into the running shipped player: every
// registered key gets a table of values a careless or hostile client might
// send. The player must refuse what is not a sound value (naming the key),
// keep what it had, and go on answering the server.

#include "support/AgentProcess.h"
#include "support/DebugClient.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using testsupport::AgentProcess;
using testsupport::DebugClient;
using testsupport::FakeSimServer;

namespace
{
const char* const registeredPrefix = "registered  STREAMABLE ";

/** The keys the agent announced to its first debug client. */
std::vector<std::string> registeredKeys(const std::string& output)
{
  std::set<std::string> keys;
  for(const std::string& line : testsupport::splitLines(output))
    if(line.rfind(registeredPrefix, 0) == 0)
      keys.insert(line.substr(std::string(registeredPrefix).size()));
  return {keys.begin(), keys.end()};
}

class DebugSetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    messages = testsupport::recordedPerceptions();
    testsupport::layOutPlayerDirectory(agent.workDir());
    const int debugPort = testsupport::freeLoopbackPort();
    agent.start({"-c", "SimSparkConnection.port=" + std::to_string(server.port()), "-c", "SimSparkConnection.unum=1",
                 "-c", "DebugModule.port=" + std::to_string(debugPort)});
    ASSERT_TRUE(server.waitForFrames(1, 30000)) << agent.output();
    ASSERT_TRUE(debug.connectTo(debugPort));
    // The playing part: every representation and configuration value has been used.
    for(int i = 0; i < 40; ++i)
      cycle();
  }

  /** One server message and the agent's answer; a test failure when the answer is not an effector frame. */
  void cycle()
  {
    const std::string& message = messages[next++ % messages.size()];
    const std::string answer = server.exchange(message, nullptr, 20000);
    ASSERT_NE(answer.rfind("(no", 0), 0u) << "message " << next << ": " << answer << "\n" << agent.output();
  }

  FakeSimServer server;
  AgentProcess agent;
  DebugClient debug;
  std::vector<std::string> messages;
  std::size_t next = 0;
};
} // namespace

TEST_F(DebugSetTest, EveryKeyRefusesBadValuesAndThePlayerPlaysOn)
{
  const std::vector<std::string> keys = registeredKeys(agent.output());
  ASSERT_GT(keys.size(), 100u) << agent.output();

  struct Bad
  {
    std::string text;
    bool alwaysRefused; // no key of any type takes it
  };
  const std::vector<Bad> values = {{"-1", false},  {"nan", false},   {"inf", false},    {"1e308", false},
                                   {"", true},     {"{", false},     {"true 3 ", false}, {"[x] 1 { 2", false},
                                   {"-nan 1e999 x", false}};
  for(const Bad& bad : values)
  {
    SCOPED_TRACE("value \"" + bad.text + "\"");
    std::string commands;
    for(const std::string& key : keys)
      commands += "set " + key + " " + bad.text + "\n";
    ASSERT_TRUE(debug.send(commands));
    // A permanent set that was taken is applied every cycle; the player has to live with it.
    std::set<std::string> refused;
    for(int i = 0; i < 4; ++i)
    {
      cycle();
      for(const std::string& line : debug.lines(50))
      {
        const std::size_t end = line.find(" refused: ");
        ASSERT_TRUE(line.rfind("set ", 0) == 0 && end != std::string::npos) << line;
        refused.insert(line.substr(4, end - 4));
      }
    }
    // Keys whose owner reads them only at the start never see a set; of the
    // others every one refuses a text that is no value of any type.
    if(bad.alwaysRefused)
    {
      EXPECT_GE(refused.size(), 80u);
    }
    // The value that used to kill the player: refused like any text that is no body model.
    EXPECT_TRUE(refused.count("representation:FKModel"));
    std::string unset;
    for(const std::string& key : keys)
      unset += "unset " + key + "\n";
    ASSERT_TRUE(debug.send(unset));
    cycle();
  }
  for(int i = 0; i < 10; ++i)
    cycle();
  EXPECT_TRUE(agent.isRunning());
}

TEST_F(DebugSetTest, RefusedSetLeavesTheValueAndSaysWhy)
{
  const std::string key = "representation:FKModel";
  debug.lines(0);
  ASSERT_TRUE(debug.sendLine("setOnce " + key + " -1"));
  // Applied in the cycle after the set arrived, answered at the next one.
  cycle();
  cycle();
  std::vector<std::string> replies = debug.lines(2000);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].rfind("set " + key + " refused: ", 0), 0u) << replies[0];

  // A sound text of the same shape is taken: the value read back is the one set.
  ASSERT_TRUE(debug.sendLine("get " + key));
  cycle();
  cycle();
  replies = debug.lines(2000);
  ASSERT_EQ(replies.size(), 1u);
  const std::string current = replies[0].substr(replies[0].find(' ', 4) + 1);
  ASSERT_TRUE(debug.sendLine("setOnce " + key + " " + current));
  cycle();
  cycle();
  replies = debug.lines(300);
  EXPECT_TRUE(replies.empty()) << replies[0] << "\n" << current;
}
