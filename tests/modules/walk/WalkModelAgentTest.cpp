// The walk model's files in the real agent with the shipped configuration and
// the model-based walk selected: the parameter file restored at start and
// written at Ctrl+C, and the recorded walk data tuned on at start.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "modules/walk/representations/WalkRecords.h"
#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/ShippedFiles.h"
#include "support/TestPaths.h"

using testsupport::AgentProcess;
using testsupport::FakeSimServer;
using testsupport::freeLoopbackPort;

namespace
{
std::string parameterBytes(const WalkModelParameters& p)
{
  return std::string(reinterpret_cast<const char*>(p.values), sizeof(double) * WalkModelParameters::count);
}

/** One walkdata.txt record of a robot standing in double support at walk time t (stored form, host order). */
std::string standingRecord(double t)
{
  std::string bytes(1376, '\0');
  auto put = [&](std::size_t offset, double v) { bytes.replace(offset, sizeof(v), reinterpret_cast<const char*>(&v), sizeof(v)); };
  const char doubleSupport[4] = {2, 0, 0, 0};
  bytes.replace(0, 4, doubleSupport, 4);
  bytes.replace(736, 4, doubleSupport, 4); // the action
  for(const std::size_t foot : {8u, 152u})
  {
    put(foot + 24, 1.); // identity rotation, columns at 24, 56, 88
    put(foot + 64, 1.);
    put(foot + 104, 1.);
    put(foot + 128, foot == 8u ? 0.05 : -0.05);
    put(foot + 136, -0.23);
  }
  put(360, t);
  put(736 + 8, 0.2); // duration
  return bytes;
}

/**
 * Runs the shipped agent with the model-based walk for a few recorded
 * messages and ends it with Ctrl+C. `files` are written into its working
 * directory first. Returns what it printed.
 */
std::string runShippedModelWalk(AgentProcess& agent, const std::vector<std::pair<std::string, std::string>>& files)
{
  const std::filesystem::path source(testsupport::sourceDir());
  for(const char* folder : {"config", "actions"})
    std::filesystem::copy(source / folder, agent.path(folder), std::filesystem::copy_options::recursive);
  for(const auto& [path, content] : files)
    agent.writeFile(path, content);
  FakeSimServer server;
  agent.start({"-v", "-c", "controller.modules=config/modelwalk-modules.cfg", "-c", "SimSparkConnection.ip=127.0.0.1",
               "-c", "SimSparkConnection.port=" + std::to_string(server.port()), "-c",
               "DebugModule.port=" + std::to_string(freeLoopbackPort())});
  EXPECT_TRUE(server.waitForFrames(1, 60000)) << agent.output();
  const std::vector<std::string> messages = testsupport::recordedPerceptions();
  for(std::size_t i = 0; i < 40 && i < messages.size(); ++i)
  {
    EXPECT_TRUE(server.send(messages[i])) << i;
    EXPECT_TRUE(server.waitForFrames(2 + i, 20000)) << i << "\n" << agent.output();
  }
  agent.sendSignal(SIGINT);
  EXPECT_TRUE(agent.wait(20000)) << agent.output();
  EXPECT_EQ(agent.exitStatus(), 0) << agent.output() << agent.errorOutput();
  return agent.output();
}
} // namespace

TEST(WalkModelAgent, ParameterFileIsRestoredAndUnchangedAfterCtrlC)
{
  WalkModelParameters stored;
  stored[WalkModelParameters::comOffsetX] = -0.01;
  AgentProcess agent;
  const std::string output = runShippedModelWalk(agent, {{"misc/WalkModelProvider.txt", parameterBytes(stored)}});
  EXPECT_NE(output.find("Restored model parameters:  -0.010000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 "
                        "1.000000 1.000000 1.000000 1.000000 1.000000\n"),
            std::string::npos)
    << output;
  EXPECT_EQ(agent.readFile("misc/WalkModelProvider.txt"), parameterBytes(stored));
  // The recorded game is player 1's: the learnt delay is kept, the reachability table is not.
  const std::string delay = agent.readFile("misc/WalkStateEstimator3.txt");
  ASSERT_FALSE(delay.empty());
  EXPECT_GE(std::stoi(delay), 4) << delay;
  EXPECT_LE(std::stoi(delay), 19) << delay;
  EXPECT_FALSE(agent.fileExists("misc/WalkStepRange.lut"));
}

TEST(WalkModelAgent, ShortParameterFileGetsTheDefaultsAtCtrlC)
{
  AgentProcess agent;
  const std::string output = runShippedModelWalk(agent, {{"misc/WalkModelProvider.txt", std::string(95, '\x22')}});
  EXPECT_EQ(output.find("Restored model parameters"), std::string::npos) << output;
  EXPECT_EQ(agent.readFile("misc/WalkModelProvider.txt"), parameterBytes(WalkModelParameters()));
}

TEST(WalkModelAgent, RecordedWalkDataAreCountedAndRatedAtStart)
{
  struct Case
  {
    int records;
    const char* countLine;
  } cases[] = {{3, "model opt  walk data from file: 3\n"}, {1, "model opt  walk data from file: 1\n"}};
  for(const Case& c : cases)
  {
    std::string data;
    for(int i = 0; i < c.records; ++i)
      data += standingRecord(0.02 * i);
    AgentProcess agent;
    const std::string output = runShippedModelWalk(agent, {{"walkdata.txt", data}}); // one record must not hang
    EXPECT_NE(output.find(c.countLine), std::string::npos) << output;
    EXPECT_NE(output.find("model opt  default params error: "), std::string::npos) << output;
  }
}
