#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport
{
/**
 * Runs the real agent binary for end-to-end tests, in a fresh temporary
 * working directory (the agent reads config/, actions/, ... relative to it).
 * Standard output and error are captured in files outside that directory, so
 * a test can check that the agent created no file.
 *
 *   AgentProcess agent;
 *   agent.writeFile("config/modules.cfg", "[main]\n");
 *   agent.start({"-v"});
 *   ASSERT_TRUE(agent.waitForOutput("Process main started.", 5000));
 *   agent.sendSignal(SIGINT);
 *   ASSERT_TRUE(agent.wait(5000));
 *   EXPECT_EQ(agent.exitStatus(), 0);
 *
 * The agent runs in a process group of its own (with its log process); the
 * destructor kills what is left of that group and removes the directories.
 */
class AgentProcess
{
public:
  AgentProcess();
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  /** The agent's working directory. */
  const std::string& workDir() const { return workDirectory; }
  /** workDir() + "/" + relativePath. */
  std::string path(const std::string& relativePath) const;

  /** Writes a file below the working directory, creating its folders. */
  void writeFile(const std::string& relativePath, const std::string& content) const;
  bool fileExists(const std::string& relativePath) const;
  /** The file's content; empty when it does not exist. */
  std::string readFile(const std::string& relativePath) const;
  /** Every file and folder below the working directory, relative to it, sorted. */
  std::vector<std::string> listFiles() const;

  /** Starts the agent with these arguments (not including the program name). */
  void start(const std::vector<std::string>& arguments);
  /**
   * Starts another program the same way (own process group, output captured,
   * working directory workDir()), such as a script that starts agents itself.
   * command[0] is looked up in PATH; environment entries "NAME=value" are
   * added to (or replace those of) this process's environment.
   */
  void startCommand(const std::vector<std::string>& command, const std::vector<std::string>& environment = {});
  /** start, then wait; kills the agent after the timeout. Returns the exit status, or -1. */
  int run(const std::vector<std::string>& arguments, int timeoutMs = 10000);

  pid_t pid() const { return processId; }
  /** Sends a signal to the agent itself (not its log process). */
  void sendSignal(int signal) const;
  /** Whether any process of the agent's process group (its log process, processes it started) still exists. */
  bool groupAlive() const;
  /** Waits until the agent has ended; false on time-out. */
  bool wait(int timeoutMs);
  bool isRunning();

  /** Waits until standard output contains the text; false on time-out or when the agent ended without it. */
  bool waitForOutput(const std::string& text, int timeoutMs);

  /** Exit status after a normal end, -1 while running or after a signal. */
  int exitStatus() const { return status; }
  /** The signal that ended the agent, 0 when none did. */
  int termSignal() const { return signalNumber; }

  /** Everything the agent (and its log process) wrote so far. */
  std::string output() const;
  std::string errorOutput() const;

private:
  void killGroup();

  std::string workDirectory;
  std::string captureDirectory;
  pid_t processId = -1;
  bool running = false;
  int status = -1;
  int signalNumber = 0;
};

/** Lines of a text, without their line feeds. */
std::vector<std::string> splitLines(const std::string& text);
/** How often `part` occurs in the text (overlapping occurrences counted). */
int countOf(const std::string& text, const std::string& part);
/** Whether `part` occurs in the text. */
inline bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}
}
