/*
 * Runs a program in its own process group and temporary working directory, and follows it from the
 * test by polling. start puts the agent binary in front of the arguments and hands them to
 * startCommand, which forks, redirects the standard streams and executes the program. isRunning
 * then collects the exit status; wait, waitForOutput and run get their results through it. Output
 * is read back from capture files, so it stays readable after the program has ended.
 */
#include "AgentProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ScratchDir.h"
#include "TestPaths.h"
#include "Sanitizers.h"

namespace fs = std::filesystem;

namespace testsupport
{
namespace
{
// A file that cannot be opened gives an empty string, and a capture file still being written gives
// the bytes present so far.
std::string readWhole(const std::string& fileName)
{
  std::ifstream stream(fileName, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}
} // namespace

int countOf(const std::string& text, const std::string& part)
{
  int n = 0;
  // The search resumes one character after a hit, so "aa" is found twice in "aaa".
  for(std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::vector<std::string> splitLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line feed adds no empty line, but an inner one does: "a\n\nb\n" gives "a", "" and "b".
  while(start < text.size())
  {
    std::size_t end = text.find('\n', start);
    if(end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

AgentProcess::AgentProcess()
  : workDirectory(makeTemporaryDirectory("veltrunes-agent-")),
    captureDirectory(makeTemporaryDirectory("veltrunes-capture-"))
{
}

AgentProcess::~AgentProcess()
{
  // Kill first, so that the group no longer writes into the directories being removed; the
  // error_code overloads keep a failed removal from throwing out of the destructor.
  killGroup();
  std::error_code error;
  fs::remove_all(workDirectory, error);
  fs::remove_all(captureDirectory, error);
}

std::string AgentProcess::path(const std::string& relativePath) const
{
  return workDirectory + "/" + relativePath;
}

void AgentProcess::writeFile(const std::string& relativePath, const std::string& content) const
{
  const fs::path file(path(relativePath));
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << content;
}

bool AgentProcess::fileExists(const std::string& relativePath) const
{
  return fs::exists(path(relativePath));
}

std::string AgentProcess::readFile(const std::string& relativePath) const
{
  return readWhole(path(relativePath));
}

std::vector<std::string> AgentProcess::listFiles() const
{
  std::vector<std::string> files;
  for(const auto& entry : fs::recursive_directory_iterator(workDirectory))
    files.push_back(fs::relative(entry.path(), workDirectory).string());
  std::sort(files.begin(), files.end());
  return files;
}

void AgentProcess::start(const std::vector<std::string>& arguments)
{
  std::vector<std::string> command;
  command.push_back(agentBinary());
  command.insert(command.end(), arguments.begin(), arguments.end());
  startCommand(command);
}

void AgentProcess::startCommand(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
  // A program that has ended still counts as running until isRunning, directly or through a wait,
  // has noticed it.
  if(running)
    throw std::logic_error("the agent is already running");
  if(command.empty())
    throw std::logic_error("no program to start");
  // Everything the child needs is prepared before the fork: between fork and
  // exec only async-signal-safe calls are allowed in a threaded program.
  std::vector<std::string> argumentCopies(command);
  // These pointers refer into argumentCopies, which must not be resized or changed before the
  // exec.
  std::vector<char*> argv;
  for(std::string& argument : argumentCopies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentCopies;
  for(char** entry = environ; *entry; ++entry)
  {
    const std::string text(*entry);
    // The name keeps its '=', so that an added "PATH=x" replaces "PATH=..." but not "PATHEXT=...".
    const std::string name = text.substr(0, text.find('=') + 1);
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& added) {
      return added.compare(0, name.size(), name) == 0;
    });
    if(!replaced)
      environmentCopies.push_back(text);
  }
  environmentCopies.insert(environmentCopies.end(), environment.begin(), environment.end());
  // Taken only after the insert above, which may move the strings and leave earlier pointers
  // dangling.
  std::vector<char*> envp;
  for(std::string& entry : environmentCopies)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string outFile = captureDirectory + "/stdout";
  const std::string errFile = captureDirectory + "/stderr";

  const pid_t child = fork();
  if(child < 0)
    throw std::runtime_error("fork failed");
  if(child == 0)
  {
    setpgid(0, 0);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // Failures in the child cannot be thrown to the test; they show up as exit status 127, as does
    // a program that cannot be executed.
    if(out < 0 || err < 0 || in < 0 || chdir(workDirectory.c_str()) != 0)
      _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(in);
    close(out);
    close(err);
    // Runs after the chdir, so a relative program path containing a slash is resolved against the
    // working directory.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Also here, so that the group exists before any signal is sent to it.
  setpgid(child, child);
  // Clears the results of an earlier run; its captured output was truncated by the child's open
  // calls.
  processId = child;
  running = true;
  status = -1;
  signalNumber = 0;
}

int AgentProcess::run(const std::vector<std::string>& arguments, int timeoutMs)
{
  start(arguments);
  if(!wait(timeoutMs))
  {
    killGroup();
    return -1;
  }
  return status;
}

void AgentProcess::sendSignal(int signal) const
{
  // The process id cannot have been reused while running is set, because the child has not been
  // reaped yet.
  if(running)
    kill(processId, signal);
}

bool AgentProcess::groupAlive() const
{
  return processId > 0 && kill(-processId, 0) == 0;
}

bool AgentProcess::isRunning()
{
  if(!running)
    return false;
  int waitStatus = 0;
  // WNOHANG makes this a poll. Reaping happens once, so the result is stored here; after a signal,
  // status stays -1 and only signalNumber is set.
  const pid_t result = waitpid(processId, &waitStatus, WNOHANG);
  if(result == processId)
  {
    running = false;
    if(WIFEXITED(waitStatus))
      status = WEXITSTATUS(waitStatus);
    else if(WIFSIGNALED(waitStatus))
      signalNumber = WTERMSIG(waitStatus);
  }
  else if(result < 0)
    running = false;
  return running;
}

bool AgentProcess::wait(int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(hangLimitMs(timeoutMs));
  while(isRunning())
  {
    if(std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool AgentProcess::waitForOutput(const std::string& text, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(hangLimitMs(timeoutMs));
  for(;;)
  {
    // Sampled before the output is read: text written just before the end is then still found in
    // this last pass.
    const bool alive = isRunning();
    if(output().find(text) != std::string::npos)
      return true;
    if(!alive || std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string AgentProcess::output() const
{
  return readWhole(captureDirectory + "/stdout");
}

std::string AgentProcess::errorOutput() const
{
  return readWhole(captureDirectory + "/stderr");
}

void AgentProcess::killGroup()
{
  // Without a started child, processId is -1 and the negated id would address process 1 instead of
  // a group.
  if(processId <= 0)
    return;
  // The group is the agent and its log process; the latter outlives an agent
  // that was killed.
  if(kill(-processId, 0) == 0)
    kill(-processId, SIGKILL);
  if(running)
  {
    // Reaps the killed child so that no zombie remains; its end is not recorded, so exitStatus
    // stays -1.
    waitpid(processId, nullptr, 0);
    running = false;
  }
}
}
