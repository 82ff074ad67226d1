#pragma once

class Action;
class Controller;
class Process;

/**
 * Hooks the controller calls around every step of every process, in the order
 * in which the plugins were added. beforeAction, afterAction and afterCycle run
 * in the thread of the process concerned, so a plugin shared by several
 * processes must keep per-process state.
 */
class ControllerPlugin
{
public:
  explicit ControllerPlugin(Controller* controller) : controller(controller) {}
  ControllerPlugin(const ControllerPlugin&) = delete;
  ControllerPlugin& operator=(const ControllerPlugin&) = delete;
  virtual ~ControllerPlugin() = default;

  /** After the first pass over the module configuration, before any module is created. */
  virtual void init() {}
  /** At the end of the controller's stop sequence, when modules and representations are gone. */
  virtual void deinit() {}
  virtual void beforeAction(Process*, Action*) {}
  virtual void afterAction(Process*, Action*) {}
  /** After the last step of a cycle that the stop flag did not cut short. */
  virtual void afterCycle(Process*) {}

protected:
  Controller* controller;
};
