#pragma once

#include <string>
#include <unordered_map>

#include "framework/Log.h"
#include "framework/StopWatch.h"

class DebugModifyEntry;

/**
 * The step timings of one process: one stop watch per step name. After every
 * cycle one watch is reported, round-robin, so the output does not grow with
 * the number of steps: a line "[Timing] <step>(<thread CPU µs>) " in the log
 * and, while a debug client watches "timing:<step>", its CPU time in ms.
 * Used by the thread of its process only.
 */
class Timing
{
public:
  Timing();
  Timing(const Timing&) = delete;
  Timing& operator=(const Timing&) = delete;

  /** Starts the watch of a step, creating it on first use, and returns it. */
  StopWatch* start(const std::string& name);

  /**
   * The watch that the next report shows (null without watches). Only its
   * step needs measuring in a cycle: a thread's CPU clock costs a system call,
   * and every step measured would cost two of them per cycle.
   */
  const StopWatch* due() const;

  /** Reports the watch at the report position and advances it. */
  void reportNext();

  std::size_t size() const { return watches.size(); }

private:
  struct Watch
  {
    StopWatch stopWatch;
    DebugModifyEntry* debugEntry; // "timing:" + step name
  };
  using Watches = std::unordered_map<std::string, Watch>;

  Watches watches;
  Watches::iterator reportPosition;
  Log log;
};
