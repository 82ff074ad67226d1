/*
 * Connects an agent process, a simulation server and optional debug and network partners into one
 * end-to-end test setup. The ports and partners asked for beforehand decide which "-c" settings
 * start passes to the agent, so those requests must come before it. start returns success only
 * after the server has seen a connection and a first frame; exchange then drives the agent message
 * by message. Failures carry the agent's captured output, so that a test log shows what the agent
 * was doing.
 */
#include "support/AgentScenario.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "support/LoopbackPorts.h"
#include "support/ShippedFiles.h"

namespace testsupport
{
AgentScenario::~AgentScenario()
{
  // Skipped after a successful stop. The result of the wait is ignored because the AgentProcess
  // destructor kills an agent that is still there.
  if(agent.isRunning())
  {
    agent.sendSignal(SIGINT);
    server.closeConnection();
    agent.wait(20000);
  }
}

void AgentScenario::writeModules(const std::string& configuration) const
{
  agent.writeFile("config/modules.cfg", configuration);
}

void AgentScenario::copyShipped(const std::string& relativePath) const
{
  EXPECT_TRUE(testsupport::copyShipped(relativePath, agent.workDir())) << "shipped " << relativePath;
}

int AgentScenario::useDebugPort()
{
  // 0 stands for "not asked for"; later calls return the port chosen first.
  if(debugPort == 0)
    debugPort = freeLoopbackPort();
  return debugPort;
}

NetworkPeer& AgentScenario::useNetworkPeer()
{
  if(!remote)
    remote = std::make_unique<NetworkPeer>();
  return *remote;
}

::testing::AssertionResult AgentScenario::start(const std::vector<std::string>& arguments)
{
  std::vector<std::string> all = {"-v", "-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                                  "SimSparkConnection.port=" + std::to_string(server.port())};
  if(debugPort != 0)
    all.insert(all.end(), {"-c", "DebugModule.port=" + std::to_string(debugPort)});
  if(remote)
    all.insert(all.end(), {"-c", "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()), "-c",
                           "NetworkModule.remoteHost=127.0.0.1", "-c",
                           "NetworkModule.remotePort=" + std::to_string(remote->port()), "-c",
                           "NetworkModule.debugProcess=main"});
  // The caller's arguments come last, after the scenario's own settings.
  all.insert(all.end(), arguments.begin(), arguments.end());
  agent.start(all);
  if(!server.waitForConnection())
    return ::testing::AssertionFailure() << "no connection: " << agent.output() << agent.errorOutput();
  if(!server.waitForFrames(1))
    return ::testing::AssertionFailure() << "no scene message: " << agent.output();
  return ::testing::AssertionSuccess();
}

std::string AgentScenario::exchange(const std::string& message, const std::function<void()>& meanwhile)
{
  const std::string answer = server.exchange(message, meanwhile);
  // The server reports failure through these two texts. ADD_FAILURE does not end the test, so the
  // caller still receives the text as its answer.
  if(answer == "(not sent)" || answer == "(no answer)")
    ADD_FAILURE() << answer << ": " << agent.output();
  return answer;
}

::testing::AssertionResult AgentScenario::waitForOutputCount(const std::string& text, int count, int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Counts from the start of the run, not from this call: with two occurrences already printed,
  // waiting for one more takes a count of 3.
  while(countOf(agent.output(), text) < count)
  {
    if(std::chrono::steady_clock::now() >= end)
      return ::testing::AssertionFailure() << "\"" << text << "\" not printed " << count
                                           << " times: " << agent.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AgentScenario::connectDebug()
{
  if(debugPort == 0)
    return ::testing::AssertionFailure() << "no debug port asked for";
  if(!debug.connectTo(debugPort))
    return ::testing::AssertionFailure() << "no debug port: " << agent.output();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AgentScenario::connectDebugBinary(const std::string& commands)
{
  const ::testing::AssertionResult connected = connectDebug();
  if(!connected)
    return connected;
  if(!debug.startBinary(commands))
    return ::testing::AssertionFailure() << "debug commands not sent";
  return ::testing::AssertionSuccess();
}

std::string AgentScenario::next(const std::string& key)
{
  std::string payload;
  // On a time-out the payload is still empty, and that is what the caller gets.
  if(!debug.receive(key, payload, 20000))
    ADD_FAILURE() << "no record of " << key << ": " << agent.output();
  return payload;
}

::testing::AssertionResult AgentScenario::stop(const std::string& lastMessage, const std::function<void()>& meanwhile)
{
  if(agent.isRunning())
  {
    // The signal goes out before the message, so that it is already pending when the message lets
    // the waiting cycle go on.
    agent.sendSignal(SIGINT);
    server.send(lastMessage);
    if(meanwhile)
      meanwhile();
    if(!agent.wait(20000))
      return ::testing::AssertionFailure() << "still running: " << agent.output();
  }
  // Also reached when the agent had ended earlier; an end by a signal leaves -1 and so fails here.
  if(agent.exitStatus() != 0)
    return ::testing::AssertionFailure() << "exit status " << agent.exitStatus() << ": " << agent.output();
  return ::testing::AssertionSuccess();
}
} // namespace testsupport
