#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/AgentProcess.h"
#include "support/DebugClient.h"
#include "support/FakeSimServer.h"
#include "support/NetworkPeer.h"

namespace testsupport
{
/**
 * The real agent against a fake simulation server on loopback: the start-up
 * the end-to-end tests share. The agent runs with "-v" and the server's
 * address, with a debug port and "network" lines to a remote program played
 * by the test when those are asked for before the start.
 *
 *   AgentScenario s;
 *   s.writeModules("[main]\nDebugModule\n" + jointPerceptionModules + ...);
 *   s.copyShipped("config/JointCalibration.cfg");
 *   NetworkPeer& remote = s.useNetworkPeer();
 *   s.useDebugPort();
 *   ASSERT_TRUE(s.start());
 *   const std::string reply = s.exchange(perception);
 *   ASSERT_TRUE(s.stop(perception));
 *
 * An agent still running at the end is interrupted and its server connection
 * closed, so that it ends.
 */
class AgentScenario
{
public:
  AgentScenario() = default;
  ~AgentScenario();
  AgentScenario(const AgentScenario&) = delete;
  AgentScenario& operator=(const AgentScenario&) = delete;

  /** Writes config/modules.cfg. */
  void writeModules(const std::string& configuration) const;
  /** Copies a file or folder shipped in the source tree into the working directory; a test failure when it is missing. */
  void copyShipped(const std::string& relativePath) const;

  /** Gives the agent a debug port (DebugModule.port) on a free loopback port; returns it. */
  int useDebugPort();
  /** Connects the agent's "network" lines (of process main) to a remote program played by the test. */
  NetworkPeer& useNetworkPeer();

  /** Starts the agent (`arguments` after the scenario's own) and waits for its connection and scene message. */
  ::testing::AssertionResult start(const std::vector<std::string>& arguments = {});

  /**
   * Sends one message, runs `meanwhile` (when given, e.g. the remote program
   * sending what the cycle needs) and returns the agent's answer
   * (FakeSimServer::exchange); a test failure when none came.
   */
  std::string exchange(const std::string& message, const std::function<void()>& meanwhile = nullptr);
  /** Waits until the agent's output contains `text` at least `count` times (generously: a loaded machine may run a cycle late). */
  ::testing::AssertionResult waitForOutputCount(const std::string& text, int count, int timeoutMs = 30000);

  /** Connects the debug client in the text form. */
  ::testing::AssertionResult connectDebug();
  /** Connects the debug client in the binary form and sends the commands. */
  ::testing::AssertionResult connectDebugBinary(const std::string& commands);
  /** The payload of the next binary record containing `key`; a test failure (and empty) when none comes within 20 s. */
  std::string next(const std::string& key);

  /**
   * Ends the agent in order: SIGINT, then `lastMessage` and `meanwhile` (when
   * given) for the cycle it waits in; true when it exited with status 0.
   */
  ::testing::AssertionResult stop(const std::string& lastMessage, const std::function<void()>& meanwhile = nullptr);

  FakeSimServer server;
  AgentProcess agent;
  DebugClient debug;

private:
  std::unique_ptr<NetworkPeer> remote;
  int debugPort = 0;
};
} // namespace testsupport
