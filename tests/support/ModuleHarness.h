#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Controller.h"
#include "framework/DebugPlugin.h"
#include "framework/Process.h"
#include "framework/Representation.h"
#include "support/StandIn.h"

class LogProcess;
class Module;

namespace testsupport
{
/**
 * Runs modules through the real controller in a unit test: the module
 * configuration is given as text, the modules are the registered classes of
 * the test program (stand-in providers are declared in the test file).
 *
 *   ModuleHarness harness("[main]\nGroundContactDetector GroundContactState\n");
 *   harness.set<FSRData>().RFL = 2.f;     // fed by the module StandIn every cycle
 *   harness.writeFile("config/GroundContactDetector.cfg", "threshold=0.5\n");
 *   ASSERT_TRUE(harness.init());
 *   harness.runCycles(3);
 *   EXPECT_TRUE(harness.get<GroundContactState>()->contact);
 *   harness.fed<FSRData>().RFL = 0.f;     // the next cycles see the change
 *
 * The harness has a fresh temporary folder that its controller takes relative
 * file paths below (configuration files, data files modules read or write),
 * so they stay out of the build tree; the working directory is left alone.
 * Several harnesses can exist at once, each with its own folder; one runs its
 * modules at a time (the last initialised; stop it before initialising the
 * next). It creates and publishes
 * a DebugPlugin like the agent does. Cycles run in the test's thread, one
 * process at a time; runThreaded() runs every process in its own thread.
 * While the harness lives, a module that reads a representation it has not
 * declared fails the running test.
 */
class ModuleHarness
{
public:
  explicit ModuleHarness(const std::string& moduleConfiguration);
  /** Stops the controller (destroying modules writes their configuration files) and removes the directory. */
  ~ModuleHarness();
  ModuleHarness(const ModuleHarness&) = delete;
  ModuleHarness& operator=(const ModuleHarness&) = delete;

  /** Writes a file below the working directory (e.g. "config/X.cfg"), creating its folders. */
  void writeFile(const std::string& relativePath, const std::string& content) const;
  /** The file's content; empty when it does not exist. */
  std::string readFile(const std::string& relativePath) const;
  bool fileExists(const std::string& relativePath) const;
  const std::string& workDir() const { return workDirectory; }

  /**
   * Creates a LogProcess without crash-log process or UDP port; with `echo`
   * it delivers the lines of every Log to standard output as "[name] text".
   */
  void enableLog(bool echo = true);
  /** Adds a plugin after the DebugPlugin; call before init. */
  void addPlugin(ControllerPlugin* plugin);

  /**
   * Feeds R to the modules in place of its provider: the module StandIn of
   * the first process provides it with this value every cycle (it is
   * selected for R ahead of the configuration's lines). Set before init;
   * later calls change the value, as does the returned reference.
   */
  template <class R>
  R& set(const R& value = R())
  {
    if(initialised && !standIns.find<R>())
      throw std::logic_error(std::string("set<") + R::getNameStatic() + "> after init");
    return standIns.set(value);
  }
  /** set<R>() for every R: each fed at its defaults. */
  template <class... Rs>
  void setDefaults()
  {
    (set<Rs>(), ...);
  }
  /** The value fed for R (set<R> must have been called). */
  template <class R>
  R& fed() const
  {
    R* value = standIns.find<R>();
    if(!value)
      throw std::logic_error(std::string("nothing fed for ") + R::getNameStatic());
    return *value;
  }

  /** The value fed for R, or null when the test does not feed R (for helpers that fill what a test feeds). */
  template <class R>
  R* fedIfSet() const
  {
    return standIns.find<R>();
  }

  /** Controller::init with the configuration text: creates, registers and sorts. */
  bool init();

  /** Runs count cycles of a process (by default the first) in this thread. */
  void runCycles(int count, const std::string& process = "");
  /** Starts every process in its own thread, lets them run, sets stopRequested and waits for every loop to end. */
  void runThreaded(int milliseconds);
  /**
   * As runThreaded, but the processes run until `done` (polled from this
   * thread while they run) returns true or timeoutMs has passed. Returns the
   * last result of `done`.
   */
  bool runThreadedUntil(const std::function<bool()>& done, int timeoutMs = 30000);
  /** Controller::stop: destroys processes, modules and representations; done by the destructor otherwise. */
  void stop();

  /** Names of the steps of a process's execution order. */
  std::vector<std::string> steps(const std::string& process = "") const;
  Process* process(const std::string& name = "") const;
  Controller& controller() { return theController; }
  DebugPlugin& debugPlugin() { return theDebugPlugin; }

  /** The instance of a representation in a process (by default the first), or null. */
  Representation* getRepresentation(const std::string& name, const std::string& process = "") const;
  template <class R>
  R* get(const std::string& process = "") const
  {
    return static_cast<R*>(getRepresentation(R::getNameStatic(), process));
  }

  /** The instance of a module class, or null when it was not created. */
  Module* getModule(const std::string& name) const;
  template <class M>
  M* module() const
  {
    return static_cast<M*>(getModule(M::getNameStatic()));
  }

  /** Runs `action` and returns what it printed on standard output. */
  static std::string captureOutput(const std::function<void()>& action);

private:
  std::string moduleConfiguration;
  StandInValues standIns;
  bool initialised = false;
  std::string workDirectory;
  Controller theController;
  DebugPlugin theDebugPlugin;
  std::unique_ptr<LogProcess> logProcess;
  bool stopped = false;
};
}
