// The private simulation server starter, driven against small shell scripts
// that stand in for rcssserver3d and record the command line they received.

#include "tools/monitor/SimsparkStarter.h"

#include "framework/SharedState.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// A file that cannot be opened gives an empty string, which waitForArgs takes to mean that the
// script has not written yet.
std::string readFile(const std::string& name)
{
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/** Writes an executable shell script and returns its path. */
std::string writeScript(const std::string& path, const std::string& body)
{
  std::ofstream out(path);
  out << "#!/bin/sh\n" << body;
  // Closing flushes the text and gives up the write handle; Linux refuses to execute a file that
  // is still open for writing.
  out.close();
  chmod(path.c_str(), 0755);
  return path;
}

/** A server script that records its arguments, says hello and runs until SIGINT. */
std::string fakeServer(const std::string& dir, const std::string& name = "fake_server.sh",
                       bool ignoreSigInt = false)
{
  // The arguments are joined by spaces and end in a newline, which the tests expect as well. A
  // shell runs a trap once the current foreground command has finished, so the short sleeps keep
  // the reaction to SIGINT within about 50 ms. With an empty trap the signal is ignored and the
  // loop goes on.
  return writeScript(dir + "/" + name,
                     "echo \"$@\" > '" + dir + "/args.txt'\n"
                     "echo hello-from-fake-server\n"
                     "echo hello-on-stderr >&2\n" +
                         std::string(ignoreSigInt ? "trap '' INT\n" : "trap 'exit 0' INT\n") +
                         "while :; do sleep 0.05; done\n");
}

/** Waits until the script has written its argument file. */
std::string waitForArgs(const std::string& dir)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for(;;)
  {
    const std::string args = readFile(dir + "/args.txt");
    // After 30 seconds the text is returned even if empty, so a script that did not start makes
    // the caller's check fail instead of hanging the test.
    if(!args.empty() || std::chrono::steady_clock::now() >= deadline)
      return args;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

/** Runs a function with standard output sent to a file and returns what was written. */
template <class F> std::string captureStdout(const std::string& file, F f)
{
  // Empties the stdio buffer first, or text printed earlier would end up in the capture file.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Redirects the descriptor and not just the stdio stream, so that child processes started inside
  // f inherit the file as their standard output.
  dup2(fd, STDOUT_FILENO);
  close(fd);
  f();
  // Has to happen while the descriptor still points at the file; after the restore, buffered text
  // would go to the real output.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return readFile(file);
}

// Signal 0 delivers nothing and only checks whether the process can be signalled. Values of 0 and
// below would address groups of processes, hence the guard. A child that has ended but was not
// reaped still counts as existing, so a false result after a stop also shows that the child was
// collected.
bool processExists(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

/** A loopback listener on a port chosen by the system. */
struct Listener
{
  Listener()
  {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, which asks the system for a free one; getsockname then
    // fills in the number it chose.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(fd, 4);
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  // Tries to listen on one particular port. That port may be taken, so the outcome is kept in `ok`
  // for the caller to check.
  explicit Listener(int wanted)
  {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(wanted));
    ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(fd, 4) == 0;
    port = wanted;
  }
  ~Listener() { close(fd); }
  int fd;
  int port;
  bool ok = true;
};
} // namespace

TEST(StarterTest, FirstPortsFollowTheProcessId)
{
  SimsparkStarter starter;
  // With process id 123456 the remainder is 23456, so the agent port is 27456 and the server port
  // 27556. The agent port lies between 4000 and 53999, which keeps both below the 65535 limit.
  EXPECT_EQ(starter.agentPort, 4000 + getpid() % 50000);
  EXPECT_EQ(starter.serverPort, starter.agentPort + 100);
  EXPECT_FALSE(starter.running);
  EXPECT_EQ(starter.command, "rcssserver3d");
  // The program's one starter is a record of its shared state: the same one at every access.
  SharedState shared;
  // Goes through the accessor to the record itself, so that the comparison below is one of
  // addresses.
  SimsparkStarter* first = &*shared.access<SimsparkStarter>();
  EXPECT_EQ(&*shared.access<SimsparkStarter>(), first);
}

TEST(StarterTest, PortProbeSeesListeners)
{
  Listener listener;
  EXPECT_FALSE(SimsparkStarter::isPortFree(listener.port));
  const int port = listener.port;
  close(listener.fd);
  // The socket was closed by hand to free the port. Without this the destructor would close the
  // same number again, which might by then belong to another descriptor.
  listener.fd = -1;
  EXPECT_TRUE(SimsparkStarter::isPortFree(port));
}

TEST(StarterTest, StartsServerWithPortsAndStopsIt)
{
  testsupport::ScratchDir dir;
  // A long directory name: the command path is handed to exec whole.
  const std::string deep = dir.path("a_directory_name_long_enough_to_push_the_command_path_past_sixty_three");
  mkdir(deep.c_str(), 0755);
  const std::string script = fakeServer(deep);
  // Makes sure the path really is longer than 63 characters, as the case would otherwise prove
  // nothing.
  ASSERT_GT(script.size(), 63u);

  SimsparkStarter starter;
  bool started = false;
  const std::string out = captureStdout(dir.path("out.txt"), [&] { started = starter.start(script, false); });
  ASSERT_TRUE(started);
  EXPECT_TRUE(starter.running);
  EXPECT_EQ(out, "Starting simspark on " + std::string(starter.hostName) + " using ports " +
                     std::to_string(starter.agentPort) + " and " + std::to_string(starter.serverPort) + ".\n");
  EXPECT_EQ(starter.serverPort, starter.agentPort + 100);
  // The child runs on its own schedule, so its argument file has to be waited for.
  EXPECT_EQ(waitForArgs(deep), "--agent-port " + std::to_string(starter.agentPort) + " --server-port " +
                                   std::to_string(starter.serverPort) + "\n");
  // Kept in a local variable so that the process can still be looked up after stop, whatever the
  // starter does with its own field.
  const pid_t child = starter.pid;
  EXPECT_TRUE(processExists(child));

  // A second start while running only replaces command and output setting.
  EXPECT_TRUE(starter.start("other", true));
  // The same process id shows that no second server was launched, although the call reports
  // success and the new command is stored.
  EXPECT_EQ(starter.pid, child);
  EXPECT_EQ(starter.command, "other");

  const std::string stopped = captureStdout(dir.path("stop.txt"), [&] { starter.stop(); });
  EXPECT_EQ(stopped, "Simspark stopped.\n");
  EXPECT_FALSE(starter.running);
  EXPECT_FALSE(processExists(child));

  // Stopping again prints nothing.
  EXPECT_EQ(captureStdout(dir.path("again.txt"), [&] { starter.stop(); }), "");
}

TEST(StarterTest, MissingCommandIsReportedAsFailure)
{
  testsupport::ScratchDir dir;
  SimsparkStarter starter;
  // Starts as true so that the check below passes only if start really returned false.
  bool started = true;
  const std::string out =
      captureStdout(dir.path("out.txt"), [&] { started = starter.start(dir.path("no_such_server"), false); });
  EXPECT_FALSE(started);
  EXPECT_FALSE(starter.running);
  EXPECT_NE(out.find("SimsparkStarter: cannot run '" + dir.path("no_such_server") + "': No such file or directory"),
            std::string::npos)
      << out;
  // No child is left behind to be reaped later.
  int status;
  // With WNOHANG, 0 would mean a child is still running and a positive value one that had not been
  // reaped. A result of -1 means there are no children at all, so the failed start collected its
  // own.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(captureStdout(dir.path("stop.txt"), [&] { starter.stop(); }), "");
}

TEST(StarterTest, TakenPortsMoveTheSearchOnByTwo)
{
  // A pair of taken ports 100 apart; another program may hold the upper one
  // of a pair, so a few pairs are tried.
  std::unique_ptr<Listener> agentListener;
  std::unique_ptr<Listener> serverListener;
  for(int attempt = 0; attempt < 50 && !(serverListener && serverListener->ok); ++attempt)
  {
    // The new listener is made before the old one is released, so the system cannot hand out the
    // same port again and each attempt tries another pair.
    agentListener = std::make_unique<Listener>();
    serverListener = std::make_unique<Listener>(agentListener->port + 100);
  }
  ASSERT_TRUE(serverListener && serverListener->ok) << "no pair of ports 100 apart could be taken";
  const Listener& agent = *agentListener;
  testsupport::ScratchDir dir;
  SimsparkStarter starter;
  // Replaces the ports derived from the process id, so that the search starts at the occupied
  // pair.
  starter.agentPort = agent.port;
  starter.serverPort = agent.port + 100;
  bool started = false;
  const std::string out =
      captureStdout(dir.path("out.txt"), [&] { started = starter.start(fakeServer(dir.root()), false); });
  ASSERT_TRUE(started);
  // If 40000 and 40100 are taken, the next candidates are 40002 and 40102. Those may be in use
  // too, so the test accepts a larger distance as long as it is even and the pair stays 100 apart.
  EXPECT_GE(starter.agentPort, agent.port + 2);
  EXPECT_EQ((starter.agentPort - agent.port) % 2, 0);
  EXPECT_EQ(starter.serverPort, starter.agentPort + 100);
  EXPECT_NE(out.find("using ports " + std::to_string(starter.agentPort) + " and " +
                     std::to_string(starter.serverPort) + "."),
            std::string::npos);
  captureStdout(dir.path("stop.txt"), [&] { starter.stop(); });
}

TEST(StarterTest, ServerIgnoringSigIntIsKilled)
{
  testsupport::ScratchDir dir;
  SimsparkStarter starter;
  // A failed fatal check inside the lambda leaves the lambda only, and the capture still restores
  // standard output.
  captureStdout(dir.path("out.txt"),
                [&] { ASSERT_TRUE(starter.start(fakeServer(dir.root(), "stubborn.sh", true), false)); });
  ASSERT_FALSE(waitForArgs(dir.root()).empty());
  const pid_t child = starter.pid;
  const auto before = std::chrono::steady_clock::now();
  const std::string out = captureStdout(dir.path("stop.txt"), [&] { starter.stop(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_EQ(out, "Problem stopping simspark! Now sending SIGKILL.\nSimspark killed.\n");
  // The delay shows that stop gives the server time to react to SIGINT before it resorts to
  // SIGKILL, which a process cannot ignore.
  EXPECT_GT(seconds, 1.5);
  EXPECT_FALSE(processExists(child));
}

TEST(StarterTest, ServerOutputShownOnlyWhenAsked)
{
  for(bool show : {false, true})
  {
    testsupport::ScratchDir dir;
    SimsparkStarter starter;
    // Start and stop both happen inside the capture, so the child inherits the redirected output
    // and has ended before the file is read.
    const std::string out = captureStdout(dir.path("out.txt"), [&] {
      ASSERT_TRUE(starter.start(fakeServer(dir.root()), show));
      waitForArgs(dir.root());
      starter.stop();
    });
    EXPECT_EQ(out.find("hello-from-fake-server") != std::string::npos, show) << out;
  }
}
