#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Log.h"
#include "framework/ModuleRegistry.h"
#include "framework/ObjectLoader.h"
#include "framework/StopWatch.h"
#include "framework/Thread.h"

class Controller;
class DebugModifyEntry;
class Module;
class Representation;

/** One step of a cycle. */
class Action
{
public:
  Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;
  virtual ~Action() = default;

  virtual void run() = 0;
  /** "<Module>:execute" or "<Module>:update<Representation>". */
  virtual const std::string& getName() = 0;
};

/** Calls the module's init before its first execute, then execute. */
class ModuleExecution : public Action
{
public:
  explicit ModuleExecution(Module* module) : module(module) {}
  void run() override;
  const std::string& getName() override;
  Module* getModule() const { return module; }

private:
  bool initialized = false;
  std::string name;
  Module* module;
};

/**
 * Lets the provider update the representation under its mutex, then applies
 * a pending debug set and publishes the representation to watchers.
 */
class RepUpdate : public Action
{
public:
  RepUpdate(Module* module, Representation* representation, UpdateFunction update);
  void run() override;
  const std::string& getName() override;
  Module* getModule() const { return module; }
  Representation* getRepresentation() const { return representation; }

private:
  std::string name;
  DebugModifyEntry* watchEntry; // "representation:" + representation name
  Module* module;
  Representation* representation;
  UpdateFunction update;
};

/**
 * A named group of modules that one thread runs in a loop. The module
 * configuration fills the module names and provider selections; loadModules
 * and loadRepresentations create the objects; createExecutionOrder sorts the
 * modules so that every representation is updated before it is read.
 */
class Process
{
public:
  Process(const std::string& name, int priority, Controller* controller);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  /** Ends the thread, deletes the steps, then the representations, then the modules. */
  ~Process();

  /** Index of the first representation loader of this name, or -1. */
  int findRepresentation(const char* name) const;

  /** Creates the listed modules that do not exist yet; returns how many were created. */
  int loadModules();
  /** Creates the declared representations that have a selected provider; returns how many. */
  int loadRepresentations();
  /** Sorts the modules into steps; prints a report of missing providers and cycles on failure. */
  bool createExecutionOrder();

  /** The cycle loop, until stopRequested. */
  void run();
  /**
   * One cycle: every step with the plugin hooks, then afterCycle and the
   * timing line. A step that throws is reported as an error and stops the
   * run with status 1; the cycle ends there.
   */
  void runCycle();
  /** Runs `run` in a thread of its own with the process's real-time priority. */
  void start();

  const std::string& getName() const { return name; }
  int getPriority() const { return priority; }
  const std::vector<std::string>& getModuleNames() const { return moduleNames; }
  const std::map<std::string, std::string>& getSelectedProviders() const { return selectedProviders; }
  const std::vector<std::unique_ptr<Action>>& getExecutionOrder() const { return executionOrder; }
  /** For every declared representation name, the registrar that declared it first. */
  const std::vector<ObjectLoader<Representation>*>& getRepresentations() const { return representations; }
  /**
   * The instance of a representation of this process, or null. Called while
   * a step of a module runs, it checks that the module declared the
   * representation in its own process and reports an undeclared read.
   */
  Representation* getRepresentation(const char* name) const;

  /** Receives every read of a representation that the reading module has not declared. */
  using UndeclaredReadHandler = void (*)(const char* moduleName, const char* representationName);
  /** Replaces the handler (null restores the default, which logs an error line); returns the previous one. */
  static UndeclaredReadHandler setUndeclaredReadHandler(UndeclaredReadHandler handler);
  /** True when the module declares the representation (required, used or provided) in the process it runs in. */
  bool declares(const char* moduleName, const char* representationName) const;
  bool isConstructing() const { return constructing; }
  const ThreadBase* getThread() const { return thread.get(); }

private:
  friend class Controller;

  /** Runs one step; false (reported, run stopped) when it threw. */
  bool runStep(Action& action);
  /** Index of the registrar's name in the representation list, appending it when new. */
  int addRepresentation(ObjectLoader<Representation>* registrar);
  bool findCycle(const std::string& start, const std::string& current, std::vector<std::string>& visited,
                 const std::vector<bool>& hasProvider);
  void printOrderFailure(const std::vector<bool>& hasProvider, const std::vector<bool>& required,
                         const std::vector<bool>& scheduled);
  bool isLoaded(const std::string& moduleName) const;

  std::string name;
  Controller* controller;
  std::vector<std::string> moduleNames;
  std::map<std::string, std::string> selectedProviders; // representation name -> module name
  std::vector<std::unique_ptr<Action>> executionOrder;
  std::vector<ObjectLoader<Representation>*> representations;
  bool constructing = false;
  std::unique_ptr<Thread<Process>> thread;
  int priority;
  Log log;
  StopWatch cycleWatch;
};
