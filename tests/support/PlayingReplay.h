#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ModuleHarness.h"
#include "tools/monitor/MonitorConnectionPlugin.h"

namespace testsupport
{
/**
 * The playing agent's cycle fed with recorded server messages: the shipped
 * module configuration (config/modules.cfg, every module as the agent runs
 * it) in a player directory laid out as start-team.sh does, its server
 * connection on a loopback socket to a stand-in that plays the server, and
 * the agent's plugins (debug and monitor connection). The
 * cycles run in the caller's thread: each message is written into the socket
 * before the cycle that reads it, and the answer is taken from the socket
 * after it, so one call of answer() is one server cycle of the agent with
 * everything but the network's other end.
 *
 *   PlayingReplay replay(messages);   // the first one must name the player's team
 *   ASSERT_TRUE(replay.start());
 *   for(std::size_t i = 1; i < replay.size(); ++i)
 *     use(replay.answer(i));
 *
 * The log lines go to a log process without echo, as in the agent without
 * "-v". After every message has passed once, answer() allocates nothing of
 * its own (the frames are made in the constructor, the answer's buffer keeps
 * its capacity): what a cycle allocates is the agent's.
 */
class PlayingReplay
{
public:
  /** Takes the messages from the first one that names the player's team on. */
  explicit PlayingReplay(const std::vector<std::string>& messages);
  ~PlayingReplay();
  PlayingReplay(const PlayingReplay&) = delete;
  PlayingReplay& operator=(const PlayingReplay&) = delete;

  /**
   * Connects the agent and lets it answer message 0 (init and first answer);
   * false, with the reason in error(), when that failed.
   */
  bool start();

  /** Runs the cycle of message i and returns the agent's answer (valid until the next call). */
  const std::string& answer(std::size_t i);

  std::size_t size() const { return frames.size(); }
  const std::string& error() const { return failure; }
  ModuleHarness& harness() { return theHarness; }

private:
  /** One framed message from the agent into `text`; false when the connection ended. */
  bool readFrame(std::string& text);

  std::vector<std::string> frames;
  ModuleHarness theHarness;
  MonitorConnectionPlugin monitorPlugin; ///< the agent's second plugin, as in agent/main.cpp
  int listener = -1;
  int server = -1; ///< the stand-in's end of the agent's connection
  std::string text;
  std::string failure;
};

/** FNV-1a, 64 bits: a digest of an answer that a golden file can keep per cycle. */
std::uint64_t fnv1a64(const std::string& text);
} // namespace testsupport
