#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "common/communication/UDPSocket.h"
#include "framework/Config.h"
#include "framework/Log.h"
#include "framework/LogProcess.h"
#include "framework/StopFlag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
const unsigned loopback = 0x7f000001u;
const unsigned loopback2 = 0x7f000002u; // another loopback address, standing in for a foreign host

std::string readFile(const std::string& name)
{
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& name)
{
  struct stat info;
  return stat(name.c_str(), &info) == 0;
}

// Each test runs in a fresh working directory, so config/log.cfg and crash.log stay there.
class LogProcessTest : public testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/logprocess_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    configOverrides.clear();
  }

  void TearDown() override
  {
    configOverrides.clear();
    ASSERT_EQ(chdir(previous), 0);
    std::system(("rm -rf " + directory).c_str());
  }

  // A receiver on host:D and a free port D + playerNumber for the log process:
  // the log port is "udpPort" + player number, the stream goes to "udpPort".
  std::unique_ptr<net::UDPSocket> makeReceiver(unsigned host, int playerNumber, int& udpPort)
  {
    for(int attempt = 0; attempt < 50; ++attempt)
    {
      auto receiver = std::make_unique<net::UDPSocket>();
      receiver->bind(net::Addr(0, host));
      udpPort = receiver->getLocalAddress().getPort();
      try
      {
        net::UDPSocket probe;
        probe.bind(net::Addr(udpPort + playerNumber, 0u));
      }
      catch(const net::BindErr&)
      {
        continue;
      }
      receiver->setNonBlocking(true);
      return receiver;
    }
    ADD_FAILURE() << "no pair of free UDP ports";
    return nullptr;
  }

  // A receiver for the stream (see makeReceiver) and a log configuration
  // without the second process whose stream goes to it.
  void configureStream(unsigned host, int playerNumber)
  {
    receiver = makeReceiver(host, playerNumber, udpPort);
    ASSERT_TRUE(receiver);
    configOverrides.add("log", "secondProcess", "0");
    configOverrides.add("log", "udpPort", std::to_string(udpPort));
  }

  // Sends a control datagram and gives the log process's listener time to take it.
  static void control(unsigned fromHost, int port, const std::string& text)
  {
    net::UDPSocket client;
    client.bind(net::Addr(0, fromHost));
    client.send(text.data(), text.size(), net::Addr(port, loopback), 0, net::Socket::SINGLE_ATTEMPT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // The control listener is a thread of its own: on a busy machine it may take a while
  // to act on a datagram, longer than control()'s short pause.
  static void waitForStreaming(const LogProcess& logProcess, bool streaming)
  {
    for(int i = 0; i < 300 && logProcess.isStreaming() != streaming; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // What arrives within a short wait (empty when nothing does).
  static std::string datagram(net::UDPSocket& udp)
  {
    char buffer[16384];
    net::Addr from;
    if(!udp.canRead(300000L))
      return "";
    const int n = udp.receive(buffer, sizeof(buffer), from, 0, net::Socket::SINGLE_ATTEMPT);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

  std::string directory;
  char previous[4096];
  std::unique_ptr<net::UDPSocket> receiver;
  int udpPort = 0;
};
}

TEST_F(LogProcessTest, LineReachesConsoleAndStreamInItsForms)
{
  ASSERT_NO_FATAL_FAILURE(configureStream(loopback, 7));

  LogProcess logProcess(true);
  EXPECT_EQ(LogProcess::instance(), &logProcess);
  EXPECT_FALSE(logProcess.isSecondProcess());
  Log log("Test");
  testing::internal::CaptureStdout();
  log << "x = " << 5 << std::endl;
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Test] x = 5\n");

  LogProcess::setPlayerNumber(7);
  ASSERT_EQ(logProcess.getUdpPort(), udpPort + 7);
  // The start request comes from another source port: the stream still goes to "udpPort".
  control(loopback, udpPort + 7, "veltrunes log start");
  waitForStreaming(logProcess, true);
  testing::internal::CaptureStdout();
  log << "x = " << 5 << std::endl;
  EXPECT_TRUE(logProcess.isStreaming());
  EXPECT_EQ(datagram(*receiver), "[07][Test] x = 5\n");
  log << "y" << std::endl;
  EXPECT_EQ(datagram(*receiver), "[07][Test] y\n");

  control(loopback, udpPort + 7, "veltrunes log stop");
  waitForStreaming(logProcess, false);
  log << "z" << std::endl;
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Test] x = 5\n[Test] y\n[Test] z\n");
  EXPECT_FALSE(logProcess.isStreaming());
  EXPECT_EQ(datagram(*receiver), "");
}

TEST_F(LogProcessTest, StreamControlOnlyFromLoopbackOrTheConfiguredHost)
{
  ASSERT_NO_FATAL_FAILURE(configureStream(loopback2, 1));
  {
    LogProcess logProcess(false);
    LogProcess::setPlayerNumber(0); // stored as 1
    ASSERT_EQ(logProcess.getUdpPort(), udpPort + 1);
    Log log("Secret");
    testing::internal::CaptureStdout();
    control(loopback2, udpPort + 1, "veltrunes log start");
    log << "pose " << 1.5 << std::endl;
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("log control from 127.0.0.2 refused"), std::string::npos);
    EXPECT_FALSE(logProcess.isStreaming());
    EXPECT_EQ(datagram(*receiver), "");
  }
  configOverrides.add("log", "allowedHost", "127.0.0.2");
  {
    LogProcess logProcess(false);
    LogProcess::setPlayerNumber(0);
    Log log("Secret");
    control(loopback2, udpPort + 1, "veltrunes log start");
    waitForStreaming(logProcess, true);
    log << "pose " << 1.5 << std::endl;
    EXPECT_TRUE(logProcess.isStreaming());
    EXPECT_EQ(datagram(*receiver), "[01][Secret] pose 1.500\n");
    // A later player number changes the prefix, not the port already bound.
    LogProcess::setPlayerNumber(11);
    EXPECT_EQ(logProcess.getUdpPort(), udpPort + 1);
    log << "again" << std::endl;
    EXPECT_EQ(datagram(*receiver), "[11][Secret] again\n");
  }
}

TEST_F(LogProcessTest, ControlDatagramsAreJudgedByTheirOwnFirstBytes)
{
  ASSERT_NO_FATAL_FAILURE(configureStream(loopback, 2));
  LogProcess logProcess(false);
  LogProcess::setPlayerNumber(2);
  Log log("Ctl");
  struct Case
  {
    std::string datagram;
    bool streaming;
  } cases[] = {
    {"veltrunes log sta", false},                                 // too short
    {"Veltrunes log start", false},                                // compared exactly
    {"veltrunes log start" + std::string(200, '!'), true},         // longer than 63 bytes: the start counts
    {"veltrunes log stopped", false},                              // begins with the stop text
    {"veltrunes log start\n", true},
    {"anything else", true},                                       // changes nothing
  };
  for(const Case& c : cases)
  {
    control(loopback, udpPort + 2, c.datagram);
    log << "line" << std::endl;
    EXPECT_EQ(logProcess.isStreaming(), c.streaming) << c.datagram;
    EXPECT_EQ(datagram(*receiver), c.streaming ? "[02][Ctl] line\n" : "") << c.datagram;
  }
}

TEST_F(LogProcessTest, NoPortWithUdpOffAndNoStreamAfterDestruction)
{
  configOverrides.add("log", "secondProcess", "0");
  configOverrides.add("log", "udp", "0");
  {
    LogProcess logProcess(false);
    LogProcess::setPlayerNumber(3);
    EXPECT_EQ(logProcess.getUdpPort(), 0);
  }
  EXPECT_EQ(LogProcess::instance(), nullptr);
  LogProcess::setPlayerNumber(3); // without a LogProcess: nothing happens
  EXPECT_FALSE(exists("crash.log"));
}

TEST_F(LogProcessTest, EndDoesNotWaitForTheSleepingControlListener)
{
  ASSERT_NO_FATAL_FAILURE(configureStream(loopback, 4));
  auto logProcess = std::make_unique<LogProcess>(false);
  LogProcess::setPlayerNumber(4);
  ASSERT_EQ(logProcess->getUdpPort(), udpPort + 4);
  // The listener is asleep in its wait by now; a wait that only looks for the
  // end every so often holds up every stop of the program by that long.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  logProcess.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(LogProcessTest, SecondInstanceStopsTheRunWithStatusOne)
{
  configOverrides.add("log", "secondProcess", "0");
  LogProcess logProcess(false);
  testing::internal::CaptureStderr();
  {
    LogProcess another(false);
    EXPECT_EQ(LogProcess::instance(), &logProcess);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Only one instance of LogProcess allowed!\n");
  EXPECT_EQ(exitStatus.load(), 1);
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(LogProcess::instance(), &logProcess) << "the first one stays";
  exitStatus = 0;
  stopRequested = false;
}

namespace
{
enum class AgentEnd
{
  killed,
  exited,
  orderly
};

std::string agentLine(int i)
{
  return "line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 5000), static_cast<char>('a' + i % 26));
}

// Runs a stand-in agent in a child process with its output in agent.out: it
// creates the LogProcess (which forks the watcher), writes at least `bytes` of
// log text and ends as asked. Returns the text as the ring keeps it.
std::string runAgent(AgentEnd end, std::size_t bytes)
{
  std::string expected;
  int lines = 0;
  while(expected.size() < bytes)
    expected += "[Agent] " + agentLine(lines++) + "\n";

  std::fflush(stdout);
  const pid_t agent = fork();
  if(agent == 0)
  {
    if(!std::freopen("agent.out", "w", stdout))
      _exit(3);
    {
      LogProcess logProcess(false);
      if(logProcess.isSecondProcess())
        _exit(0); // the watcher, after writing the crash log
      Log log("Agent");
      for(int i = 0; i < lines; ++i)
        log << agentLine(i) << std::endl;
      if(end == AgentEnd::killed)
        kill(getpid(), SIGKILL);
      if(end == AgentEnd::exited)
        std::exit(1); // as the agent does on a fatal set-up error: LogProcess not destroyed
    }
    _exit(0);
  }
  int status = 0;
  waitpid(agent, &status, 0);
  if(end == AgentEnd::killed)
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  else
    EXPECT_TRUE(WIFEXITED(status)) << status;
  return expected;
}

std::string waitForCrashLog(const std::string& expectedTail, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string content;
  while(std::chrono::steady_clock::now() < deadline)
  {
    content = readFile("crash.log");
    if(content.size() >= expectedTail.size() &&
       content.compare(content.size() - expectedTail.size(), expectedTail.size(), expectedTail) == 0)
      return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return content;
}
}

TEST_F(LogProcessTest, KilledAgentLeavesTheNewestTextInTheCrashLog)
{
  const std::string expected = runAgent(AgentEnd::killed, 1200000);
  const std::string tail = expected.substr(expected.size() - 1048575);
  const auto start = std::chrono::steady_clock::now();
  const std::string content = waitForCrashLog(tail, 30000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(content.size(), 1048575u);
  EXPECT_TRUE(content == tail);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(readFile("agent.out"),
            "LogProcess started...\n\nLogProcess AGENT TERMINATED\nWriting log messages to crash.log ...\n");
}

TEST_F(LogProcessTest, ExitWithoutShutdownWritesTheConfiguredCrashLogButOrderlyEndDoesNot)
{
  runAgent(AgentEnd::orderly, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(exists("crash.log"));

  mkdir("config", 0755);
  std::ofstream("config/log.cfg") << "file=agent-crash.log\n";
  const std::string expected = runAgent(AgentEnd::exited, 1000);
  // The watcher looks for its agent once a second; a loaded machine may take longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while(readFile("agent-crash.log") != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readFile("agent-crash.log"), expected);
  EXPECT_FALSE(exists("crash.log"));
}

TEST_F(LogProcessTest, WatcherEndedAheadOfTheTeardownGoesAtOnceAndWritesNoCrashLog)
{
  // The stand-in agent's verdict is its exit status.
  enum Verdict
  {
    ok = 0,
    watcherStillThere = 4,
    watcherNotEndedBySignal = 5,
    endWaited = 6,
  };
  std::fflush(stdout);
  const pid_t agent = fork();
  if(agent == 0)
  {
    if(!std::freopen("agent.out", "w", stdout))
      _exit(3);
    auto logProcess = std::make_unique<LogProcess>(false);
    if(logProcess->isSecondProcess())
      _exit(0);
    Log log("Agent");
    log << "playing" << std::endl;
    // As in a game: the watcher is up and looking for its agent.
    for(int i = 0; i < 1000 && readFile("agent.out").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    LogProcess::endWatcher();
    // A teardown that outlasts the watcher's once-a-second look for its agent.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The watcher is the only child: it has ended (still to be reaped) by now.
    siginfo_t info{};
    if(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
      _exit(watcherStillThere);
    if(info.si_code != CLD_KILLED || info.si_status != SIGTERM)
      _exit(watcherNotEndedBySignal);
    const auto start = std::chrono::steady_clock::now();
    logProcess.reset();
    _exit(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500) ? ok : endWaited);
  }
  int status = 0;
  ASSERT_EQ(waitpid(agent, &status, 0), agent);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), ok);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(exists("crash.log"));
  EXPECT_EQ(readFile("agent.out"), "LogProcess started...\n");
}

namespace
{
// The local address of the UDP socket bound to `port` as the system lists it
// (hex, network order as /proc/net/udp shows it); empty when there is none.
std::string boundUdpAddress(int port)
{
  std::istringstream lines(readFile("/proc/net/udp"));
  std::string line;
  char wanted[8];
  std::snprintf(wanted, sizeof(wanted), ":%04X", port);
  while(std::getline(lines, line))
  {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    if(local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
      return local.substr(0, local.size() - 5);
  }
  return "";
}
}

TEST_F(LogProcessTest, LogPortListensOnLoopbackOrTheConfiguredAddress)
{
  ASSERT_NO_FATAL_FAILURE(configureStream(loopback, 4));
  const struct
  {
    const char* address; // empty: the default
    const char* listed;
  } cases[] = {{"", "0100007F"}, {"127.0.0.2", "0200007F"}, {"no-such-host.invalid", "0100007F"}};
  for(const auto& c : cases)
  {
    if(*c.address)
      configOverrides.add("log", "address", c.address);
    testing::internal::CaptureStdout();
    LogProcess logProcess(false);
    LogProcess::setPlayerNumber(4);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(logProcess.getUdpPort(), udpPort + 4) << c.address;
    EXPECT_EQ(boundUdpAddress(udpPort + 4), c.listed) << c.address;
  }
}
