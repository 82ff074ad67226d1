#pragma once

#include <string>

#include "framework/DebugDrawing.h"
#include "framework/Timing.h"

/**
 * The debug state of one process: its step timings and its drawing channel.
 * Every module and representation keeps a pointer to the context of its
 * process; it is used by that process's thread only.
 */
class DebugContext
{
public:
  Timing timing;
  DebugDrawing drawing;

  /** Reports the next step timing; called after every cycle. */
  void afterCycle() { timing.reportNext(); }

  /** Team name, player number and side of the agent; only of interest to a drawing viewer. */
  void setAgentInfo(const std::string&, int, bool) {}
};
