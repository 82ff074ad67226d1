// The debug server in a running agent loop, in-process: the real server
// connection, parser, joint speed control and effector writer against a fake
// simulation server, a stand-in joint request, and DebugModule polled once per
// cycle. A developer's tool connects over TCP.

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "framework/StopFlag.h"
#include "modules/motion/representations/JointRequest.h"
#include "support/DebugClient.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>

MODULE(DebugServerTestJointRequest)
  PROVIDES(JointRequest)
END_MODULE
// Asks for the first head joint at 0.5 rad while the fake server reports 0,
// so joint speed control answers with p_factor * 0.5 rad/s.
class DebugServerTestJointRequest : public DebugServerTestJointRequestBase
{
public:
  void update(JointRequest& jointRequest) override { jointRequest.joints[0].angle = 0.5f; }
};
MAKE_MODULE(DebugServerTestJointRequest)

namespace
{
using testsupport::FakeSimServer;
using testsupport::ModuleHarness;

std::string perception(double time)
{
  char header[160];
  std::snprintf(header, sizeof(header),
                "(time (now %.3f))(GS (unum 2) (team left) (t 0.00) (pm PlayOn))", time);
  std::string message = header;
  for(const char* joint : {"hj1", "hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
                           "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    message += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  return message;
}

class DebugServerSimulationTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    debugPort = testsupport::freeLoopbackPort();
    harness = std::make_unique<ModuleHarness>("[main]\n" + testsupport::jointPerceptionModules +
                                              "DebugServerTestJointRequest JointRequest\n"
                                              "JointPDControl JointRequestWithSpeeds\n"
                                              "SimSparkSend\n"
                                              "DebugModule\n");
    harness->writeFile("config/SimSparkConnection.cfg", "ip=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    harness->writeFile("config/DebugModule.cfg", "port=" + std::to_string(debugPort) + "\n");
    ASSERT_TRUE(harness->init());
    runner = std::thread([this] { harness->runCycles(1000); });
    ASSERT_TRUE(server.waitForFrames(1));
    answer(); // the first message also brings the init message
  }

  void TearDown() override
  {
    stopRequested = true;
    server.closeConnection();
    if(runner.joinable())
      runner.join();
    client.close();
    harness.reset();
  }

  // Sends one perception and returns the effector frame that answers it.
  std::string answer()
  {
    time += 0.02;
    return server.exchange(perception(time));
  }

  void connect()
  {
    EXPECT_TRUE(client.connectTo(debugPort));
    answer(); // a cycle to accept it
  }

  // Sends a command and runs cycles until a reply line has arrived.
  std::string command(const std::string& text, int cycles = 20)
  {
    return client.askWhileCycling(text, [this] { answer(); }, cycles);
  }

  // Repeats a get until the key exists (values become keys when their owner
  // first reports them) and returns the reply.
  std::string getWhenDefined(const std::string& key)
  {
    return client.getWhenDefinedWhileCycling(key, [this] { answer(); });
  }

  FakeSimServer server;
  std::unique_ptr<ModuleHarness> harness;
  std::thread runner;
  testsupport::DebugClient client;
  int debugPort = 0;
  double time = 1.0;
};
}

TEST_F(DebugServerSimulationTest, GetOfARepresentationReturnsItsTextForm)
{
  connect();
  const std::string reply = getWhenDefined("representation:JointData");
  EXPECT_EQ(0u, reply.find("set representation:JointData [joints] ")) << reply;
  EXPECT_EQ('\n', reply.back());
  EXPECT_EQ(reply.size() - 1, reply.find('\n')) << "one line";

  const std::string frame = getWhenDefined("representation:FrameInfo");
  EXPECT_TRUE(std::regex_match(frame, std::regex("set representation:FrameInfo \\[time\\] [0-9.]+ \\[timeMs\\] [0-9]+ "
                                                 "\\[frameNumber\\] [0-9]+ \\[cycleTime\\] 0\\.020000 \n")))
    << frame;
}

TEST_F(DebugServerSimulationTest, GetOfAStepTimingReturnsMilliseconds)
{
  connect();
  const std::string reply = getWhenDefined("timing:SimSparkConnection:execute");
  EXPECT_TRUE(std::regex_match(reply, std::regex("set timing:SimSparkConnection:execute [0-9]+\\.[0-9]{6} \n"))) << reply;
}

TEST_F(DebugServerSimulationTest, SetOfAConfigurationValueChangesTheNextCycle)
{
  connect();
  // 0.26 rad/s per rad on an error of 0.5 rad: 0.13 rad/s, 7.44845 degrees/s.
  const std::string before = answer();
  EXPECT_EQ(0u, before.find("(he1 7.448")) << before;
  // The value becomes a debug key at its second read; wait for it.
  EXPECT_EQ("set config:JointPDControl:p_factor 0.260000 \n", getWhenDefined("config:JointPDControl:p_factor"));
  EXPECT_EQ("", command("set config:JointPDControl:p_factor 0.52\n", 3));
  const std::string after = answer();
  EXPECT_EQ(0u, after.find("(he1 14.89")) << after;
}

TEST_F(DebugServerSimulationTest, SetOfAConfigurationValueOutsideItsRangeIsRefusedAndChangesNothing)
{
  connect();
  const struct
  {
    const char* key;
    const char* text;
    const char* answer; // "" when the set is taken
  } cases[] = {
      {"port", "0", "0: expected an integer from 1 to 65535"},
      {"port", "65536", "65536: expected an integer from 1 to 65535"},
      {"port", "65535", ""},
      {"unum", "12", "12: expected an integer from 0 to 11"},
      {"unum", "-1", "-1: expected an integer from 0 to 11"},
      {"unum", "11", ""},
      {"robotType", "5", "5: expected an integer from 0 to 4"},
      {"robotType", "4", ""},
      {"teamname", "Team.B", "\"Team.B\": expected letters, digits, \"_\" and \"-\""},
      {"teamname", "Team_2-b", ""},
  };
  for(const auto& c : cases)
  {
    const std::string key = std::string("config:SimSparkConnection:") + c.key;
    const std::string before = getWhenDefined(key);
    const std::string answer = command("set " + key + " " + c.text + "\n", 3);
    if(*c.answer)
    {
      EXPECT_EQ("set " + key + " refused: " + c.answer + "\n", answer) << c.text;
      EXPECT_EQ(before, getWhenDefined(key)) << c.text;
    }
    else
    {
      EXPECT_EQ("", answer) << c.text;
      command("unset " + key + "\n", 3);
    }
  }
}

TEST_F(DebugServerSimulationTest, UnknownCommandAndUndefinedName)
{
  connect();
  EXPECT_EQ("foo undefined.\n", command("dr foo\n"));
  const std::string output =
      ModuleHarness::captureOutput([&] { EXPECT_EQ("Unknown command: bogus\n", command("bogus\n")); });
  EXPECT_EQ(std::string::npos, output.find("Unknown command")) << output;
}
