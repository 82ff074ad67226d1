/*
 * Keeps a stop watch per step name and reports a single one per call of reportNext(), to the log
 * and to its debug entry. due() names the watch that the next report will show, so the two must
 * agree on the position.
 */
#include "framework/Timing.h"

#include "framework/DebugRegistry.h"

Timing::Timing() : reportPosition(watches.end()), log("Timing") {}

StopWatch* Timing::start(const std::string& name)
{
  auto found = watches.find(name);
  if(found == watches.end())
  {
    found = watches.emplace(name, Watch{StopWatch(), registerDebugModify(("timing:" + name).c_str())}).first;
    // The insertion may have rehashed the table.
    reportPosition = watches.begin();
  }
  found->second.stopWatch.start();
  return &found->second.stopWatch;
}

const StopWatch* Timing::due() const
{
  if(watches.empty())
    return nullptr;
  // The end position stands for the first watch, matching the wrap in reportNext().
  return reportPosition == watches.end() ? &watches.begin()->second.stopWatch : &reportPosition->second.stopWatch;
}

void Timing::reportNext()
{
  if(reportPosition == watches.end())
    reportPosition = watches.begin();
  // Still at the end after the wrap: there are no watches.
  if(reportPosition == watches.end())
    return;
  const std::string& name = reportPosition->first;
  Watch& watch = reportPosition->second;
  float milliseconds = static_cast<float>(watch.stopWatch.cpuMilliseconds());
  // Cut to whole microseconds: 0.25 ms is logged as 250.
  log << name << "(" << static_cast<int>(milliseconds * 1000.f) << ") " << std::endl;

  if(DebugModifyEntry* entry = getDebugModify(*watch.debugEntry))
  {
    DebugLock lock;
    if(entry->watchCount.load() > 0)
    {
      entry->value.clear();
      StringStream stream(entry->value);
      OutStream out(stream, false);
      out.writer->writeFloat(milliseconds, *out.stream);
      // A timing cannot be set; a one-time set is simply consumed.
      if(entry->setMode.load() == 1)
        entry->setMode = 0;
    }
  }
  ++reportPosition;
}
