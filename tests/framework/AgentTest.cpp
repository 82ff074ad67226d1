/*
 * Runs the agent as a child process and checks what its user sees: exit status, both output
 * streams and the files it leaves. The command-line tests let it run to its end and expect status
 * 0 for help, 1 for a module configuration that cannot be read and 2 for bad usage or a refused
 * override. The run tests first write config/modules.cfg, then use runUntilCtrlC to start the
 * agent and stop it with SIGINT, and finally look for the expected lines in its output.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"

using testsupport::AgentProcess;
using testsupport::FakeSimServer;
using testsupport::splitLines;

namespace
{
/** True when `expected` appears in `lines` in this order (other lines may come between). */
::testing::AssertionResult inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
  // Index of the expected line still being looked for; it moves on only when a whole line is
  // equal. With lines A, x, B and expected A, B it goes 1, 1, 2 and ends at the size, which means
  // success.
  std::size_t next = 0;
  for(const std::string& line : lines)
    if(next < expected.size() && line == expected[next])
      ++next;
  if(next == expected.size())
    return ::testing::AssertionSuccess();
  // The index is below the size here, so the access is valid. The line named may still occur in
  // the output, but before its predecessors.
  return ::testing::AssertionFailure() << "missing or out of order: \"" << expected[next] << "\"";
}

/** Starts the agent, waits for its process to start, sends Ctrl+C and waits for the end. */
void runUntilCtrlC(AgentProcess& agent, const std::vector<std::string>& arguments, const std::string& started,
                   int runMs = 1000)
{
  agent.start(arguments);
  // The signal must wait for this line: SIGINT ends a process that has not yet installed a
  // handler. A failed ASSERT leaves only this helper, and the calling test goes on to its own
  // checks.
  ASSERT_TRUE(agent.waitForOutput(started, 10000)) << agent.output();
  // usleep takes microseconds, so the default of 1000 ms becomes 1000000.
  usleep(runMs * 1000);
  agent.sendSignal(SIGINT);
  ASSERT_TRUE(agent.wait(10000)) << "the agent did not end after Ctrl+C";
}
} // namespace

TEST(AgentCommandLine, HelpEndsAtOnceWherever)
{
  // Help wins wherever it stands: "-v --help stray" ends with status 0, although "-v stray"
  // without it is a usage error.
  const std::vector<std::vector<std::string>> commandLines{
      {"-h"}, {"--help"}, {"-v", "-c", "controller.modules=x.cfg", "-h"}, {"-v", "--help", "stray"}};
  for(const auto& arguments : commandLines)
  {
    AgentProcess agent;
    EXPECT_EQ(agent.run(arguments), 0) << arguments.front();
    // No log process: it would have announced itself on the same output.
    const std::string output = agent.output();
    EXPECT_EQ(output.rfind("Usage: agent ", 0), 0u) << arguments.front() << ": " << output;
    for(const char* option : {"-v", "-c, --config Name.key=value", "-h, --help", "SimSparkConnection.unum=2",
                              "config/modules.cfg"})
      EXPECT_NE(output.find(option), std::string::npos) << option;
    EXPECT_EQ(output.find("LogProcess"), std::string::npos) << "nothing started";
    EXPECT_EQ(agent.errorOutput(), "");
    // A normal start writes config/controller.cfg and config/log.cfg, so an empty folder shows
    // that help ended before that.
    EXPECT_TRUE(agent.listFiles().empty()) << arguments.front();
  }
}

TEST(AgentCommandLine, MissingModuleConfiguration)
{
  struct Case
  {
    std::vector<std::string> arguments;
    const char* message;
  };
  // No module file is written for these cases. The last one sets the same key twice, and the
  // message names alt.cfg: the later override wins.
  const std::vector<Case> cases{
      {{}, "Could not read config/modules.cfg!"},
      {{"-c", "controller.modules=alt.cfg"}, "Could not read alt.cfg!"},
      {{"--config", "controller.modules=first.cfg", "-c", "controller.modules=alt.cfg"}, "Could not read alt.cfg!"},
  };
  for(const Case& c : cases)
  {
    AgentProcess agent;
    EXPECT_EQ(agent.run(c.arguments), 1);
    // The log process may announce itself in between.
    std::string output = agent.output();
    const std::string announcement = "LogProcess started...\n";
    // The log process is a separate process, so its line can land anywhere in the output. It is
    // cut out first because the pattern below has to match the whole text.
    if(output.find(announcement) != std::string::npos)
      output.erase(output.find(announcement), announcement.size());
    EXPECT_TRUE(std::regex_match(output, std::regex("Available modules: [0-9]+\n" + std::string(c.message) + "\n")))
        << output;
  }
}

TEST(AgentCommandLine, BadUsageIsNamedAndStartsNothing)
{
  struct Case
  {
    std::vector<std::string> arguments;
    const char* error;
  };
  // The malformed overrides each lack one part: the "=", the name before the dot, or the key after
  // it. In the last case "-c" ends the command line with nothing to follow.
  const std::vector<Case> cases{
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x", "foo"}, "unknown option -x"},
      {{"-v", "stray"}, "unknown option stray"},
      {{"-c", "novalue"}, "override novalue is not of the form Name.key=value"},
      {{"-c", ".port=1"}, "override .port=1 is not of the form Name.key=value"},
      {{"-c", "SimSparkConnection.=1"}, "override SimSparkConnection.=1 is not of the form Name.key=value"},
      {{"-v", "-c"}, "-c needs an override Name.key=value"},
  };
  for(const Case& c : cases)
  {
    AgentProcess agent;
    EXPECT_EQ(agent.run(c.arguments), 2) << c.error;
    // The whole error output is compared, so an additional message would fail the test too.
    EXPECT_EQ(agent.errorOutput(), "agent: " + std::string(c.error) + "\nTry 'agent -h' for the usage.\n");
    EXPECT_EQ(agent.output(), "") << "nothing started";
    EXPECT_TRUE(agent.listFiles().empty()) << c.error;
  }
}

// Overrides are checked against the configuration the modules read: a value
// of the wrong type or range, or a name nobody reads, stops the agent before
// it connects (the fake server would see a connection otherwise).
TEST(AgentCommandLine, OverridesTheConfigurationDoesNotTakeAreRefused)
{
  struct Case
  {
    std::string override;
    std::string expected;
  };
  // The numbers sit just outside the limits where they can: 12 and -1 for 0 to 11, 0 for a port
  // that starts at 1, 5 for 0 to 4. The last two cases have valid values but an unknown key and an
  // unknown configuration name.
  const std::vector<Case> cases{
      {"SimSparkConnection.port=abc", "expected an integer from 1 to 65535"},
      {"SimSparkConnection.port=99999", "expected an integer from 1 to 65535"},
      {"SimSparkConnection.port=0", "expected an integer from 1 to 65535"},
      {"SimSparkConnection.port=3100x", "expected an integer from 1 to 65535"},
      {"SimSparkConnection.unum=12", "expected an integer from 0 to 11"},
      {"SimSparkConnection.unum=-1", "expected an integer from 0 to 11"},
      {"SimSparkConnection.teamname=a/b", "expected letters, digits, \"_\" and \"-\""},
      {"SimSparkConnection.teamname=", "expected letters, digits, \"_\" and \"-\""},
      {"SimSparkConnection.teamname=two words", "expected letters, digits, \"_\" and \"-\""},
      {"SimSparkConnection.reconnect=yes", "expected 0 or 1"},
      {"SimSparkConnection.robotType=5", "expected an integer from 0 to 4"},
      {"DebugModule.port=70000", "expected an integer from 0 to 65535"},
      {"SimSparkConnection.prot=3100", "configuration SimSparkConnection has no key \"prot\""},
      {"Foo.bar=1", "no configuration is named \"Foo\""},
  };
  FakeSimServer server;
  for(const Case& c : cases)
  {
    AgentProcess agent;
    // Loads modules that read the SimSparkConnection and DebugModule settings, so that the
    // overrides have something to be checked against.
    agent.writeFile("config/modules.cfg",
                    "[main]\nDebugModule\nSimSparkConnection ServerMessage\nSimSparkConnection SimsparkInfo\n");
    // The first override points the agent at the fake server, so a bad value that slipped through
    // would lead to a visible connection. In the port cases the second override replaces it.
    EXPECT_EQ(agent.run({"-c", "SimSparkConnection.port=" + std::to_string(server.port()), "-c", c.override}), 2)
        << c.override;
    EXPECT_EQ(agent.errorOutput(),
              "agent: -c " + c.override + ": " + c.expected + "\nTry 'agent -h' for the usage.\n");
  }
  // One server serves the whole loop, so this single check covers every case.
  EXPECT_FALSE(server.waitForConnection(100)) << "an agent connected";
}

TEST(AgentRun, StartsRunsAndClosesOnCtrlC)
{
  AgentProcess agent;
  // An unknown module is reported and skipped; the process still starts, with no modules in use.
  agent.writeFile("config/modules.cfg", "[main]\nNoSuchModule\n");
  runUntilCtrlC(agent, {}, "Process main started.");
  EXPECT_EQ(agent.exitStatus(), 0);
  const std::vector<std::string> lines = splitLines(agent.output());
  EXPECT_TRUE(inOrder(lines, {"Load modules for process main", "Module NoSuchModule not found!", "Used modules: 0",
                              "Load representations for process main", "Used representations: 0",
                              "Sort modules...", "Executing modules...", "Process main started.",
                              "Ctrl+C pressed.", "Closing..."}))
      << agent.output();
  // The test wrote neither of these two files: the agent creates them with its default settings.
  EXPECT_EQ(agent.readFile("config/controller.cfg"), "modules=config/modules.cfg\n");
  EXPECT_EQ(agent.readFile("config/log.cfg"), "secondProcess=1\n");
  // An orderly end leaves no crash log.
  usleep(1500 * 1000);
  EXPECT_FALSE(agent.fileExists("crash.log"));
}

TEST(AgentRun, VerboseShowsTheCycleTiming)
{
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", "[main]\n");
  runUntilCtrlC(agent, {"-v"}, "Process main started.", 200);
  EXPECT_EQ(agent.exitStatus(), 0);
  // The leading line break in the pattern ties the timing to the start of a line, and the numbers
  // need exactly three decimals. A failure shows just the first 2000 characters of the output.
  EXPECT_TRUE(std::regex_search(agent.output(),
                                std::regex("\n\\[main\\] main thread timing  cpu ms: [0-9]+\\.[0-9]{3}"
                                           "  wall time ms: [0-9]+\\.[0-9]{3}\n")))
      << agent.output().substr(0, 2000);
}

TEST(AgentRun, ProcessesInThreadsCloseOnCtrlC)
{
  AgentProcess agent;
  // Each section becomes a process of its own, and a single Ctrl+C has to end both.
  agent.writeFile("config/modules.cfg", "[first]\n[second]\n");
  runUntilCtrlC(agent, {}, "Process second started.", 500);
  EXPECT_EQ(agent.exitStatus(), 0);
  const std::string output = agent.output();
  // Looked for on its own and not in the ordered list, as the two processes may announce
  // themselves in either order.
  EXPECT_NE(output.find("Process first started."), std::string::npos);
  EXPECT_TRUE(inOrder(splitLines(output), {"Executing modules...", "Ctrl+C pressed.", "Closing..."})) << output;
}
