// The agent binary with several processes and with two programs exchanging
// representations over loopback, fed by fake simulation servers.

#include "support/AgentProcess.h"
#include "support/DebugClient.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using testsupport::AgentProcess;
using testsupport::DebugClient;
using testsupport::FakeSimServer;
using testsupport::freeLoopbackPort;
using testsupport::jointPerceptionModules;

// Builds one server message with the given time and an HJ entry for each of the 22 joint names,
// all at 0.00. Three decimals keep the feeder's steps of 0.02 apart.
std::string perception(double time)
{
  // For a time such as 10.020 the header has 65 characters, so 96 leaves room for longer times;
  // snprintf would cut off anything beyond that.
  char header[96];
  std::snprintf(header, sizeof(header), "(time (now %.3f))(GS (unum 2) (team left) (t 0.00) (pm PlayOn))", time);
  std::string message = header;
  for(const char* joint : {"hj1", "hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
                           "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    message += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  return message;
}

// Plays the simulation server's clock: one perception every 20 ms.
class Feeder
{
public:
  // Keeps a reference to the server, which must outlive the feeder. The tests declare the server
  // first, so the feeder is destroyed, and its thread joined, before the server goes.
  explicit Feeder(FakeSimServer& server, double start = 10.0) : server(server), time(start)
  {
    // Started in the body, when all members including done are initialised, because the loop uses
    // them at once.
    thread = std::thread([this] {
      while(!done)
      {
        // Time stands still until an agent is connected, so the first message carries the start
        // value plus 0.02. The explicit this is needed because the constructor's parameter has the
        // same name as the member.
        if(this->server.isConnected())
        {
          // Load and store are two separate steps, which loses nothing since this thread alone
          // changes the value.
          time = time + 0.02;
          this->server.send(perception(time));
        }
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  ~Feeder()
  {
    // The flag has to be set before the join, or the loop would never end. The thread looks at it
    // once per round, so this waits for about one pause of 20 ms.
    done = true;
    thread.join();
  }

private:
  FakeSimServer& server;
  std::atomic<double> time;
  std::atomic<bool> done{false};
  std::thread thread;
};
}

TEST(DebugServerAgent, AnswersOnLoopbackWhateverTheCommandsLookLike)
{
  const int port = freeLoopbackPort();
  AgentProcess agent;
  // Only the debug module is configured, so this test needs no simulation server.
  agent.writeFile("config/modules.cfg", "[main]\nDebugModule\n");
  agent.start({"-c", "DebugModule.port=" + std::to_string(port)});
  ASSERT_TRUE(agent.waitForOutput("Process main started.", 20000)) << agent.output();
  DebugClient client;
  ASSERT_TRUE(client.connectTo(port));

  EXPECT_EQ("foo undefined.\n", client.ask("dr foo\n"));
  EXPECT_EQ("Unknown command: bogus\n", client.ask("bogus\n"));
  // Two commands sent at once must give two answers in the same order; the 2 accounts for both
  // lines.
  EXPECT_EQ("a undefined.\nb undefined.\n", client.ask("dr a\ndr b\n", 2));
  // Sends a command in two pieces with a pause between them. The server has to keep `dr sp` until
  // the line break arrives and then answer for `split`.
  client.send("dr sp");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ("split undefined.\n", client.ask("lit\n"));
  const std::string timing = client.getWhenDefined("timing:DebugModule:execute");
  // The measured time differs from run to run, so only its form is checked: digits, a point, six
  // decimals and a blank before the line break.
  EXPECT_TRUE(std::regex_match(timing, std::regex("set timing:DebugModule:execute [0-9]+\\.[0-9]{6} \n"))) << timing;

  agent.sendSignal(SIGINT);
  ASSERT_TRUE(agent.wait(20000));
  EXPECT_EQ(0, agent.exitStatus());
  // The test wrote only modules.cfg and gave no address, so this entry comes from the agent and
  // shows the address it uses by default.
  EXPECT_NE(std::string::npos, agent.readFile("config/DebugModule.cfg").find("address=127.0.0.1\n"));
}

TEST(TransferAgent, TwoProcessesShareFrameInfo)
{
  FakeSimServer server;
  Feeder feeder(server);
  const int port = freeLoopbackPort();
  AgentProcess agent;
  // In the motion section, the line `cognition FrameInfo` names the process to copy from and the
  // representation to copy. It leads to a module called cognition2motion, which the output and the
  // timings mention.
  agent.writeFile("config/modules.cfg",
                  "[cognition]\n" + jointPerceptionModules + "[motion]\ncognition FrameInfo\nDebugModule\n");
  agent.start({"-c", "SimSparkConnection.ip=127.0.0.1", "-c", "SimSparkConnection.port=" + std::to_string(server.port()),
               "-c", "DebugModule.port=" + std::to_string(port)});
  ASSERT_TRUE(agent.waitForOutput("Process motion started.", 20000)) << agent.output();
  EXPECT_TRUE(agent.waitForOutput("Process cognition started.", 20000)) << agent.output();
  EXPECT_NE(std::string::npos, agent.output().find("Create module cognition2motion\n"));

  // The copy runs in motion's cycles: its step shows up in the timings.
  DebugClient client;
  ASSERT_TRUE(client.connectTo(port));
  const std::string timing = client.getWhenDefined("timing:cognition2motion:updateFrameInfo");
  EXPECT_EQ(0u, timing.find("set timing:cognition2motion:updateFrameInfo ")) << timing;

  // Lets both processes run side by side for a while, so that a data race has a chance to show up.
  std::this_thread::sleep_for(300ms);
  agent.sendSignal(SIGINT);
  ASSERT_TRUE(agent.wait(20000)) << agent.output();
  EXPECT_EQ(0, agent.exitStatus());
  // This can only find something if the agent was built with ThreadSanitizer; in other builds the
  // check passes trivially.
  EXPECT_EQ(std::string::npos, agent.errorOutput().find("ThreadSanitizer")) << agent.errorOutput();
}

TEST(TransferAgent, RepresentationTheSourceDoesNotHaveEndsTheProgramInOrder)
{
  FakeSimServer server;
  Feeder feeder(server);
  AgentProcess agent;
  // cognition does not provide JointRequest, while the other two copied representations give the
  // transfer something valid to do beside it.
  agent.writeFile("config/modules.cfg", "[cognition]\n" + jointPerceptionModules +
                                          "[motion]\nJointPDControl JointRequestWithSpeeds\n"
                                          "cognition FrameInfo\ncognition JointData\ncognition JointRequest\n");
  // No signal is sent here: the agent has to end by itself within the 10000 ms.
  const int status = agent.run({"-c", "SimSparkConnection.ip=127.0.0.1", "-c",
                                "SimSparkConnection.port=" + std::to_string(server.port())},
                               10000);
  const std::string output = agent.output();
  // The exit status is 0 in spite of the error, because the program goes through its normal
  // shutdown.
  EXPECT_EQ(0, status) << output;
  const std::size_t error = output.find("[RepTransfer] ERROR: Representation JointRequest is not provided.\n");
  EXPECT_NE(std::string::npos, error) << output;
  // Searching from the position of the error message proves the order: the shutdown follows the
  // error.
  EXPECT_NE(std::string::npos, output.find("Closing...\n", error)) << output;
}

TEST(NetworkAgent, WithoutAPeerThereIsNoConnection)
{
  int unused = 0;
  // The result stays in a variable until the end of the test, so that whatever it holds outlives
  // the agent. A port of 0 afterwards means that none was obtained.
  const auto refusing = testsupport::reserveRefusingPorts(50, unused);
  ASSERT_NE(0, unused);
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", "[debug]\nParser\nnetwork ServerMessage\nnetwork FrameInfo\n");
  agent.start({"-c", "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()), "-c",
               "NetworkModule.remotePort=" + std::to_string(unused), "-c", "NetworkModule.remoteHost=127.0.0.1"});
  EXPECT_TRUE(agent.waitForOutput("NetworkModule: No connection!\n", 20000)) << agent.output();
  agent.sendSignal(SIGINT);
  ASSERT_TRUE(agent.wait(20000)) << agent.output();
  // A missing peer is no reason to stop: the agent keeps running until the signal and then ends
  // normally.
  EXPECT_EQ(0, agent.exitStatus());
}

TEST(NetworkAgent, TwoAgentsOnLoopbackExchangeFrameInfo)
{
  // The sender runs the simulation modules in "cognition", whose network
  // module marks its cycles; its hub is the "debug" process. Neither network
  // line names a representation of its process: they only create the modules.
  FakeSimServer server;
  // The start at 42 marks the times of this feeder. The receiver has no simulation server of its
  // own, so a time above 42 must have come through the sender.
  Feeder feeder(server, 42.0);
  const int senderPort = freeLoopbackPort();
  AgentProcess sender;
  sender.writeFile("config/modules.cfg", "[cognition]\n" + jointPerceptionModules +
                                           "network NetworkCycles\n[debug]\nnetwork NetworkHub\n");
  sender.start({"-c", "SimSparkConnection.ip=127.0.0.1", "-c", "SimSparkConnection.port=" + std::to_string(server.port()),
                "-c", "NetworkModule.localPort=" + std::to_string(senderPort)});
  // The debug process holds the sender's hub, so the receiver is started only after this line has
  // appeared.
  ASSERT_TRUE(sender.waitForOutput("Process debug started.", 20000)) << sender.output();

  // The receiver parses the sender's server messages itself and takes its
  // FrameInfo as received; the debug server shows it.
  const int debugPort = freeLoopbackPort();
  AgentProcess receiver;
  receiver.writeFile("config/modules.cfg", "[debug]\nParser\nnetwork ServerMessage\nnetwork FrameInfo\nDebugModule\n");
  // The remote port is the sender's local one; the receiver's own local port is a different free
  // port, since both agents share one machine.
  receiver.start({"-c", "NetworkModule.localPort=" + std::to_string(freeLoopbackPort()), "-c",
                  "NetworkModule.remotePort=" + std::to_string(senderPort), "-c", "NetworkModule.remoteHost=127.0.0.1",
                  "-c", "DebugModule.port=" + std::to_string(debugPort)});
  EXPECT_TRUE(receiver.waitForOutput("NetworkModule: Sending request for FrameInfo\n", 10000))
    << receiver.output() << "\nsender:\n" << sender.output();
  DebugClient client;
  ASSERT_TRUE(client.connectTo(debugPort));
  const std::string frameInfo = client.getWhenDefined("representation:FrameInfo");
  std::smatch match;
  // Picks the number after the time label out of the text form; the first possible value is 42.02.
  ASSERT_TRUE(std::regex_search(frameInfo, match, std::regex("\\[time\\] ([0-9.]+) "))) << frameInfo;
  EXPECT_GT(std::stod(match[1]), 42.0) << frameInfo;

  // The receiver ends first, so that the sender is still running to notice the loss of its client
  // and report it.
  receiver.sendSignal(SIGINT);
  EXPECT_TRUE(receiver.wait(20000)) << receiver.output();
  EXPECT_EQ(0, receiver.exitStatus());
  EXPECT_TRUE(sender.waitForOutput("Client removed.\n", 20000)) << sender.output();
  sender.sendSignal(SIGINT);
  EXPECT_TRUE(sender.wait(20000)) << sender.output();
  EXPECT_EQ(0, sender.exitStatus());
  EXPECT_EQ(std::string::npos, sender.errorOutput().find("ThreadSanitizer")) << sender.errorOutput();
  EXPECT_EQ(std::string::npos, receiver.errorOutput().find("ThreadSanitizer")) << receiver.errorOutput();
}
