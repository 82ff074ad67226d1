#pragma once

#include <map>
#include <memory>
#include <unordered_map>

#include "framework/ControllerPlugin.h"
#include "framework/DebugContext.h"

/**
 * Gives every process a DebugContext and times every step: around each step
 * the step's stop watch in its process's Timing is started and stopped, and
 * after each cycle one step timing is reported.
 *
 * The per-process tables are created by init, in the controller's thread,
 * before any process thread starts. Afterwards the outer table is only read,
 * and each process's step table is only touched by that process's thread, so
 * the first-cycle insertions of several processes never meet.
 */
class DebugPlugin : public ControllerPlugin
{
public:
  explicit DebugPlugin(Controller* controller);
  ~DebugPlugin() override;

  void init() override;
  void deinit() override;
  void beforeAction(Process* process, Action* action) override;
  void afterAction(Process* process, Action* action) override;
  void afterCycle(Process* process) override;

  /** The context of a process; null before init, after deinit or for a process it does not know. */
  DebugContext* getContext(const Process* process) const;

  /** Makes `plugin` the process-wide debug plugin (null: none). */
  static void setInstance(DebugPlugin* plugin);
  static DebugPlugin* getInstance();

  /**
   * The context of the process that runs a module or holds a representation
   * of this name (module first, then representation); an unknown name gets the
   * process of the alphabetically first representation. Null without a
   * published debug plugin.
   */
  static DebugContext* getDebugContext(const char* name);

private:
  struct ProcessState
  {
    std::unique_ptr<DebugContext> context;
    std::unordered_map<const Action*, StopWatch*> stepWatches;
    std::unordered_map<const StopWatch*, const Action*> stepOfWatch;
    // After the first whole cycle every step has its watch, and only the step
    // whose timing the next report shows is measured: the others need no
    // lookup at all, which matters at about a hundred steps per cycle.
    bool everyStepKnown = false;
    const Action* dueStep = nullptr;
    StopWatch* dueWatch = nullptr;
  };

  ProcessState* find(const Process* process);

  std::map<const Process*, ProcessState> processes;
};
