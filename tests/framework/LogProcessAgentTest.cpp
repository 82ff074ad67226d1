#include "support/AgentProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <unistd.h>

using testsupport::AgentProcess;

TEST(LogProcessAgentTest, KilledAgentLeavesItsNewestLogLinesInTheCrashLog)
{
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", "[main]\nNoSuchModule\n");
  agent.start({});
  ASSERT_TRUE(agent.waitForOutput("Process main started.", 10000)) << agent.output();
  usleep(1000 * 1000);
  agent.sendSignal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(agent.termSignal(), SIGKILL);

  // The agent has ended, so its output is polled here (waitForOutput stops at the agent's end).
  const std::string announced = "Writing log messages to crash.log ...\n";
  while(agent.output().find(announced) == std::string::npos &&
        std::chrono::steady_clock::now() - killed < std::chrono::milliseconds(30000))
    usleep(20 * 1000);
  ASSERT_NE(agent.output().find(announced), std::string::npos) << agent.output();
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(2000));
  EXPECT_NE(agent.output().find("\nLogProcess AGENT TERMINATED\n"), std::string::npos);

  // The watcher may still be writing: wait until the file has stopped growing.
  std::string crashLog;
  for(int i = 0; i < 40; ++i)
  {
    usleep(50 * 1000);
    const std::string now = agent.readFile("crash.log");
    if(!now.empty() && now == crashLog)
      break;
    crashLog = now;
  }
  // A second of the cycle loop's timing lines fills the whole ring: the newest
  // 1 MiB - 1 bytes, cut at the front in the middle of a line.
  EXPECT_EQ(crashLog.size(), 1048575u);
  const std::size_t firstLineEnd = crashLog.find('\n');
  ASSERT_NE(firstLineEnd, std::string::npos);
  const std::size_t lastLineEnd = crashLog.rfind('\n');
  const std::size_t lastLineStart = crashLog.rfind('\n', lastLineEnd - 1) + 1;
  const std::string lastLine = crashLog.substr(lastLineStart, lastLineEnd - lastLineStart);
  EXPECT_TRUE(std::regex_match(lastLine, std::regex(R"(\[main\] .+)"))) << lastLine;
  EXPECT_NE(crashLog.find("[main] main thread timing  cpu ms: ", firstLineEnd), std::string::npos);
}
