#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ModuleRegistry.h"
#include "framework/ObjectLoader.h"
#include "framework/SharedState.h"

class ControllerPlugin;
namespace vt
{
template <class R>
class AccessCache;
}
class Module;
class Process;
class Representation;

/**
 * The framework's top-level object. It reads the module configuration (by
 * default "config/modules.cfg", configuration "controller", key "modules"),
 * creates the processes, their modules and representations, sorts every
 * process into an execution order, runs the processes (in the main thread when
 * there is one, else each in its own thread) until stopRequested is set, and
 * takes everything down again.
 *
 * Module configuration, read line by line (at most 254 characters per read):
 *   # comment
 *   [process priority]        section; priority 0 none, 15 the highest real-time one
 *   include other.cfg         read here, relative to the controller's folder
 *   Module                    the module runs in this process
 *   Module Representation     ... and is selected to provide the representation
 *   otherProcess Representation   copied from that process each cycle (transfer module)
 *   network Representation    received from another program (network module)
 *
 * Relative paths of configuration and data files (the module configuration,
 * "config/<name>.cfg", the files modules read and write) are taken below the
 * controller's folder, which is the working directory unless setDirectory
 * names another, so several controllers with their own files can exist side
 * by side.
 *
 * One controller is current: the last initialised, or one made while none is.
 * The registration operations and getRepresentation, which module constructors
 * and access caches call, go to it, so one controller runs its modules at a
 * time (the module instances belong to the registry).
 */
class Controller
{
public:
  /** Creates a transfer or network module loader for a module name and the process it serves. */
  using ExtraLoaderFactory = std::unique_ptr<ObjectLoader<Module>> (*)(const std::string& moduleName,
                                                                       Process* process);

  /** Deeper include nesting is taken as a recursive include and ends the program. */
  static constexpr int maxIncludeDepth = 16;

  Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  /** Releases what stop() left; the plugins belong to the caller. */
  ~Controller();

  /** The folder that relative file paths are taken below; call before init. */
  void setDirectory(const std::string& directory) { this->directory = directory; }
  const std::string& getDirectory() const { return directory; }

  /**
   * `relative` below the current controller's folder; unchanged when it is
   * absolute, or when there is no controller or it has no folder of its own.
   */
  static std::string filePath(const std::string& relative);

  /** Appends a plugin (not owned); hooks are called in the order of adding. */
  void addPlugin(ControllerPlugin* plugin);

  /** Reads configuration "controller", key "modules", and initialises from that file. */
  bool init();
  /**
   * Reads the module configuration `fileName` in two passes, initialises the
   * plugins, creates modules and representations and sorts every process.
   * Ends the program with status 1 when the file cannot be read.
   */
  bool init(const std::string& fileName);

  /**
   * init, check the command-line overrides, run every process until
   * stopRequested, stop. Returns the exit status: 0 after a run, 1 when the
   * modules could not be set up, 2 when an override was wrong (nothing ran).
   */
  int run();

  /**
   * Waits until every process loop has ended, then destroys the processes in
   * order (each its steps, its representations, its modules), the remaining
   * module instances and the run-time loaders, and deinitialises the plugins.
   */
  void stop();

  /**
   * Reads one file of the module configuration (pass 0 or 1); recursive for
   * "include". A file that cannot be read is reported and stops the run with
   * status 1; init then fails.
   */
  void readModuleConfiguration(const std::string& fileName, int pass, Process* selected, int depth = 0);

  /**
   * Adds a registered module to a process, optionally selected to provide a
   * representation (the first selection in a process wins). False when the
   * module is not registered or already runs in another process.
   */
  bool addModule(const std::string& moduleName, const std::string& representationName, Process* process);

  /** The second-pass handling of a line: transfer line, network line or unknown module. */
  void addTransferModule(const std::string& key, const std::string& value, Process* selected);

  const std::vector<std::unique_ptr<Process>>& getProcesses() const { return processes; }
  /** The process of this name, or null. */
  Process* findProcess(const std::string& name) const;
  const std::vector<ControllerPlugin*>& getPlugins() const { return plugins; }

  /** The state the modules of all processes share; outlives every module. */
  SharedState& getSharedState() { return sharedState; }
  const std::map<std::string, Process*, std::less<>>& getModuleToProcess() const { return moduleToProcess; }
  const std::map<std::string, Process*, std::less<>>& getRepresentationToProcess() const
  {
    return representationToProcess;
  }

  /** The controller that exists now, or null. */
  static Controller* getInstance();

  /** The first registry entry whose loader has this name, or null. */
  static ModuleRegistryEntry* findModuleEntry(const char* moduleName);

  /** Registration of a module's declarations, called by the registrar members while it is constructed. */
  static void registerRequirement(ObjectLoader<Representation>* registrar, const char* moduleName);
  static void registerRequirementIfProvided(ObjectLoader<Representation>* registrar, const char* moduleName);
  static void registerUse(ObjectLoader<Representation>* registrar, const char* moduleName);
  static void registerProvider(ObjectLoader<Representation>* registrar, const char* moduleName,
                               UpdateFunction update);

  /** Hooks for the transfer and network modules, which register their loader factories. */
  static void setTransferLoaderFactory(ExtraLoaderFactory factory);
  static void setNetworkLoaderFactory(ExtraLoaderFactory factory);

private:
  template <class R>
  friend class vt::AccessCache;

  /**
   * The instance of a representation in the process of a module, or null when
   * the process has none. Only the access members that the module's
   * declarations generate call this. Ends the program with status 1 when the
   * module's process is constructing its modules: constructors must not read
   * representations.
   */
  static Representation* getRepresentation(const char* representationName, const char* moduleName);

  /** Prints every wrong command-line override; true when there is none. */
  static bool overridesAccepted();

  enum class RegistrationKind
  {
    requirement,
    requirementIfProvided,
    use,
    provider
  };

  static void registerDeclaration(RegistrationKind kind, ObjectLoader<Representation>* registrar,
                                  const char* moduleName, UpdateFunction update);
  static Process* processOfModule(const char* moduleName);

  void addExtraModule(const std::string& moduleName, const std::string& representationName,
                      Process* process, Process* served, ExtraLoaderFactory factory);
  void handleLine(char* line, int pass, Process*& selected, const std::string& fileName, int depth);
  /** Reports a failure of the setup and stops the run with status 1: init fails. */
  void failSetup();

  bool setupFailed = false; // since the last init began
  /** Destroys processes, module instances and run-time loaders; resets the registry. */
  void teardown();

  std::vector<std::unique_ptr<Process>> processes;
  std::map<std::string, Process*, std::less<>> moduleToProcess;
  std::map<std::string, Process*, std::less<>> representationToProcess;
  std::deque<ModuleRegistryEntry>* moduleRegistry;
  std::vector<std::unique_ptr<ObjectLoader<Module>>> extraLoaders;
  std::vector<ControllerPlugin*> plugins;
  SharedState sharedState;
  std::string directory;
  /** Set by init; teardown leaves the registry alone without it, as it may hold another controller's modules. */
  bool holdsModules = false;
};
