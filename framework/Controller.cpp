/*
 * Builds processes from a module configuration and takes them through loading, ordering, running
 * and teardown. The configuration is read twice: the first pass creates the processes and assigns
 * modules to them, the second adds transfer and network modules. Declarations made by modules
 * arrive through the register functions, which look up the module's process and store
 * representation indices in its registry entry, so a module must be assigned before it is made. A
 * failing step sets a flag that is checked between the stages of initialisation, and running ends
 * in the same shutdown path either way.
 */
#include "framework/Controller.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "framework/Config.h"
#include "framework/ControllerPlugin.h"
#include "framework/LogProcess.h"
#include "framework/Logging.h"
#include "framework/Module.h"
#include "framework/Process.h"
#include "framework/StopFlag.h"

namespace
{
// The first controller constructed or the last one initialised. The static functions work on it,
// and only the destructor of the controller it points to clears it.
Controller* theController = nullptr;
// Shared by all controllers and untouched by teardown. While a factory is null, its kind of module
// cannot be created and addExtraModule reports the name as not found.
Controller::ExtraLoaderFactory transferLoaderFactory = nullptr;
Controller::ExtraLoaderFactory networkLoaderFactory = nullptr;

/** Reads the decimal priority after a process name: leading blanks, optional sign, digits; 0 without digits. */
int parsePriority(const char* text)
{
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if(end == text)
    return 0;
  // Clamped while still a long, because a direct cast of a number beyond the int range would not
  // keep its value: with a 64-bit long, "3000000000" becomes INT_MAX.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}
} // namespace

Controller::Controller() : moduleRegistry(&::moduleRegistry())
{
  // One that is already current may be running its modules: this one takes
  // over when it is initialised.
  if(!theController)
    theController = this;
}

Controller::~Controller()
{
  // Runs while theController is still set, so lookups made during the destruction of modules still
  // find this controller. After stop() it returns at once.
  teardown();
  if(theController == this)
    theController = nullptr;
}

Controller* Controller::getInstance()
{
  return theController;
}

std::string Controller::filePath(const std::string& relative)
{
  // With the directory "/opt/robot", "config/modules.cfg" becomes "/opt/robot/config/modules.cfg",
  // while "/tmp/a.cfg" stays as it is.
  if(!theController || theController->directory.empty() || relative.empty() || relative.front() == '/')
    return relative;
  return theController->directory + "/" + relative;
}

void Controller::setTransferLoaderFactory(ExtraLoaderFactory factory)
{
  transferLoaderFactory = factory;
}

void Controller::setNetworkLoaderFactory(ExtraLoaderFactory factory)
{
  networkLoaderFactory = factory;
}

void Controller::addPlugin(ControllerPlugin* plugin)
{
  // The pointer is only borrowed: nothing here deletes the plugin, and it must stay valid until
  // stop() has called its deinit.
  plugins.push_back(plugin);
}

// Null is an ordinary answer: handleLine then creates the process, and addTransferModule goes on
// to other meanings of the key.
Process* Controller::findProcess(const std::string& name) const
{
  for(const auto& process : processes)
    if(process->getName() == name)
      return process.get();
  return nullptr;
}

bool Controller::init()
{
  // Set before the Config below is made, since its file is looked up under the current
  // controller's directory.
  theController = this;
  std::string fileName;
  {
    // Destroyed here, so that a missing key is written back right away.
    Config config("controller");
    fileName = config.getString("modules", "config/modules.cfg");
  }
  return init(fileName);
}

bool Controller::init(const std::string& fileName)
{
  theController = this;
  // Set before anything is built, so that teardown also clears up after a setup that fails
  // halfway.
  holdsModules = true;
  logging::info("Available modules: %d\n", static_cast<int>(moduleRegistry->size()));

  setupFailed = false;
  readModuleConfiguration(fileName, 0, nullptr);
  if(setupFailed)
    return false;

  // At this point the processes and their module names are known, but none of the modules has been
  // loaded yet.
  for(ControllerPlugin* plugin : plugins)
    plugin->init();

  int modules = 0;
  for(const auto& process : processes)
    modules += process->loadModules();
  // Loading can fail without a return value: a module constructor that asks for a representation
  // ends in failSetup through getRepresentation.
  if(setupFailed)
    return false;

  // Transfer and network modules declare clones of the registrars of other
  // processes, so they are created only once every first-pass module exists.
  readModuleConfiguration(fileName, 1, nullptr);
  if(setupFailed)
    return false;
  for(const auto& process : processes)
    modules += process->loadModules();
  logging::info("Used modules: %d\n", modules);
  if(setupFailed)
    return false;

  int representations = 0;
  for(const auto& process : processes)
    representations += process->loadRepresentations();
  logging::info("Used representations: %d\n", representations);

  logging::info("Sort modules...\n");
  for(const auto& process : processes)
    if(!process->createExecutionOrder())
    {
      logging::info("Could not initialize %s process!\n", process->getName().c_str());
      return false;
    }
  return true;
}

// Returns 0 after a normal run, 1 when the setup failed and 2 when command-line overrides were
// refused. All three cases pass through stop().
int Controller::run()
{
  int status = 0;
  if(!init())
    status = 1;
  else if(!overridesAccepted())
    status = 2;
  else
  {
    logging::info("Executing modules...\n");
    // Several processes get a thread each while this one polls the stop flag, so a request may
    // take about a second to be noticed. A single process runs in the calling thread instead, and
    // without any the run ends immediately.
    if(processes.size() > 1)
    {
      for(const auto& process : processes)
        process->start();
      while(!stopRequested.load(std::memory_order_relaxed))
        sleep(1);
    }
    else if(processes.size() == 1)
      processes.front()->run();
  }
  if(!setupFailed) // a failed setup has said why, and nothing ran
    logging::info("Closing...\n");
  LogProcess::endWatcher();
  stop();
  return status;
}

bool Controller::overridesAccepted()
{
  // A module of the program that this module configuration does not run has
  // made no configuration: its keys cannot be checked, and change nothing.
  const auto notRunning = [](const std::string& configName) {
    // Captures nothing, because problems() takes a plain function pointer; both lookups are static
    // and reach the current controller by themselves.
    return findModuleEntry(configName.c_str()) != nullptr && processOfModule(configName.c_str()) == nullptr;
  };
  const std::vector<std::string> problems = configOverrides.problems(filePath("config"), notRunning);
  for(const std::string& line : problems)
    logging::error("agent: %s\n", line.c_str());
  if(!problems.empty())
    logging::error("Try 'agent -h' for the usage.\n");
  return problems.empty();
}

// Doesn't unwind anything itself: init returns false at its next check, and
// readModuleConfiguration opens no further file once the flag is set.
void Controller::failSetup()
{
  setupFailed = true;
  stopWithStatus(1);
}

// Waits for the threads without asking them to end, so the stop must have been requested before.
// Plugins are told last, when the processes are gone, and also when init failed before it reached
// their init.
void Controller::stop()
{
  for(const auto& process : processes)
    while(process->getThread() && process->getThread()->isRunning())
      usleep(10000);
  teardown();
  for(ControllerPlugin* plugin : plugins)
    plugin->deinit();
}

void Controller::teardown()
{
  // Makes a second call harmless, as when the destructor follows stop(). It also keeps a
  // controller that never read a configuration from clearing the registry entries another one is
  // using.
  if(!holdsModules)
    return;
  holdsModules = false;
  // In configuration order, and each process only after every loop has ended,
  // so that no transfer module reads a process that is already gone.
  for(auto& process : processes)
    process.reset();
  processes.clear();

  for(const auto& loader : extraLoaders)
    loader->destroy();
  // The lists hold indices into processes that no longer exist; left in place, they would mix with
  // the declarations of the next controller.
  for(ModuleRegistryEntry& entry : *moduleRegistry)
  {
    entry.loader->destroy();
    entry.required.clear();
    entry.requiredIfProvided.clear();
    entry.used.clear();
    entry.provided.clear();
  }
  // The module classes stay registered for the next controller (tests build
  // several); the run-time loaders leave with this one.
  moduleRegistry->erase(std::remove_if(moduleRegistry->begin(), moduleRegistry->end(),
                                       [this](const ModuleRegistryEntry& entry) {
                                         return std::any_of(extraLoaders.begin(), extraLoaders.end(),
                                                            [&](const auto& loader) {
                                                              return loader.get() == entry.loader;
                                                            });
                                       }),
                        moduleRegistry->end());
  // Must follow the erase above: the registry holds plain pointers to these loaders, and the erase
  // finds its entries by comparing with them.
  extraLoaders.clear();
  moduleToProcess.clear();
  representationToProcess.clear();
}

// The selected process is passed by value here but by reference to handleLine. A section header
// thus holds for the following lines of this file and is forgotten on return to the including
// file.
void Controller::readModuleConfiguration(const std::string& fileName, int pass, Process* selected, int depth)
{
  holdsModules = true;
  if(setupFailed)
    return;
  FILE* file = std::fopen(filePath(fileName).c_str(), "r");
  if(!file)
  {
    logging::info("Could not read %s!\n", fileName.c_str());
    failSetup();
    return;
  }
  char line[255]; // at most 254 characters per read
  while(std::fgets(line, sizeof(line), file))
    handleLine(line, pass, selected, fileName, depth);
  std::fclose(file);
}

void Controller::handleLine(char* line, int pass, Process*& selected, const std::string& fileName, int depth)
{
  std::size_t length = std::strlen(line);
  if(length > 0 && line[length - 1] == '\n')
    line[--length] = 0;
  if(length == 0 || line[0] == '#')
    return;

  // A lone "[" fails this test, as its last character is not "]", so the length is at least 2 and
  // the subtraction below cannot wrap. "[motion 20]" gives the name "motion" and the priority 20.
  if(line[0] == '[' && line[length - 1] == ']')
  {
    const std::string header(line + 1, length - 2);
    const std::size_t blank = header.find(' ');
    const std::string name = header.substr(0, blank);
    Process* process = findProcess(name);
    // A repeated header selects the existing process and leaves its first priority in force. The
    // second pass relies on this to meet the processes of the first.
    if(!process)
    {
      const int priority = blank == std::string::npos ? 0 : parsePriority(header.c_str() + blank + 1);
      processes.push_back(std::make_unique<Process>(name, priority, this));
      process = processes.back().get();
    }
    selected = process;
    return;
  }

  const std::string text(line, length);
  const std::size_t blank = text.find(' ');
  const std::string key = text.substr(0, blank);
  std::string value;
  // Takes the second word only: in "Walker Pose old" the blanks are at 6 and 11, so 11 - 6 - 1 = 4
  // characters, "Pose", are copied. Without a second blank the count is huge and substr stops at
  // the end of the text.
  if(blank != std::string::npos)
    value = text.substr(blank + 1, text.find(' ', blank + 1) - blank - 1);

  if(key == "include")
  {
    if(value.empty())
    {
      if(pass == 0)
        logging::info("Missing file name after include in %s!\n", fileName.c_str());
      return;
    }
    // Every level keeps its file open while it reads the next, so a file including itself has to
    // be ended here. The file named at the start has depth 0.
    if(depth >= maxIncludeDepth)
    {
      logging::info("Could not read %s: includes nested deeper than %d levels (does a file include itself?)!\n",
                    value.c_str(), maxIncludeDepth);
      failSetup();
      return;
    }
    // A section header in the included file selects a process for that file only.
    readModuleConfiguration(value, pass, selected, depth + 1);
    return;
  }

  // Lines before any header go to the first process known so far, or to a new "default" one.
  // Assigning through the reference keeps that choice for the rest of the file.
  if(!selected)
  {
    if(processes.empty())
      processes.push_back(std::make_unique<Process>("default", 0, this));
    selected = processes.front().get();
  }

  // An unknown key is passed over silently in the first pass, since it may name a process or the
  // network; the second pass reports what is still unknown.
  if(pass == 0)
  {
    if(findModuleEntry(key.c_str()) && addModule(key, value, selected) && !value.empty())
      representationToProcess[value] = selected;
  }
  else
    addTransferModule(key, value, selected);
}

bool Controller::addModule(const std::string& moduleName, const std::string& representationName, Process* process)
{
  if(!findModuleEntry(moduleName.c_str()))
    return false;
  auto known = moduleToProcess.find(moduleName);
  if(known != moduleToProcess.end() && known->second != process)
  {
    // One module object cannot run in two threads.
    logging::info("Module %s already runs in process %s!\n", moduleName.c_str(), known->second->getName().c_str());
    return false;
  }
  // Done before the duplicate check, so that one module can provide several representations:
  // "Walker Pose" and "Walker Steps" record two selections but list Walker once.
  if(!representationName.empty())
    process->selectedProviders.emplace(representationName, moduleName);
  if(std::find(process->moduleNames.begin(), process->moduleNames.end(), moduleName) != process->moduleNames.end())
    return true;
  process->moduleNames.push_back(moduleName);
  moduleToProcess.emplace(moduleName, process);
  return true;
}

// The key is tried as a process name first, then as "network". A key that names a registered
// module was dealt with in the first pass and needs nothing here.
void Controller::addTransferModule(const std::string& key, const std::string& value, Process* selected)
{
  if(Process* source = findProcess(key))
  {
    if(source == selected)
    {
      // The copy would lock the representation its own update step holds.
      logging::info("Process %s cannot receive %s from itself!\n", key.c_str(), value.c_str());
      return;
    }
    // The line "vision Ball" in section "[motion]" yields the module "vision2motion", which runs
    // in motion while its loader is made for vision.
    addExtraModule(key + "2" + selected->getName(), value, selected, source, transferLoaderFactory);
  }
  else if(key == "network")
    addExtraModule("network_" + selected->getName(), value, selected, selected, networkLoaderFactory);
  else if(!findModuleEntry(key.c_str()))
    logging::info("Module %s not found!\n", key.c_str());
}

void Controller::addExtraModule(const std::string& moduleName, const std::string& representationName,
                                Process* process, Process* served, ExtraLoaderFactory factory)
{
  // Further lines for the same pair of processes find the entry already registered and only add
  // another representation to it.
  if(!findModuleEntry(moduleName.c_str()) && factory)
  {
    std::unique_ptr<ObjectLoader<Module>> loader = factory(moduleName, served);
    if(loader)
    {
      registerModuleLoader(loader.get());
      // Ownership moves into the list, but the object keeps its address, so the pointer just
      // registered stays valid.
      extraLoaders.push_back(std::move(loader));
    }
  }
  if(!addModule(moduleName, representationName, process))
    logging::info("Module %s not found!\n", moduleName.c_str());
}

// The result points into the registry, from which teardown erases the run-time entries, so it
// should be used at once and not kept.
ModuleRegistryEntry* Controller::findModuleEntry(const char* moduleName)
{
  for(ModuleRegistryEntry& entry : ::moduleRegistry())
    if(std::strcmp(entry.loader->getName(), moduleName) == 0)
      return &entry;
  return nullptr;
}

Process* Controller::processOfModule(const char* moduleName)
{
  if(!theController)
    return nullptr;
  auto found = theController->moduleToProcess.find(moduleName);
  return found == theController->moduleToProcess.end() ? nullptr : found->second;
}

// Turns a declaration into an index within the module's own process and files it by kind. Such an
// index means nothing in another process. The update function is stored for providers only; the
// other kinds pass null.
void Controller::registerDeclaration(RegistrationKind kind, ObjectLoader<Representation>* registrar,
                                     const char* moduleName, UpdateFunction update)
{
  Process* process = processOfModule(moduleName);
  ModuleRegistryEntry* entry = findModuleEntry(moduleName);
  if(!process || !entry)
  {
    // A module built outside the controller (e.g. directly in a test) takes
    // part in no process; its declarations are ignored.
    if(kind == RegistrationKind::provider && theController)
      logging::info("Provider module %s not found!\n", moduleName);
    return;
  }
  const int index = process->addRepresentation(registrar);
  switch(kind)
  {
    case RegistrationKind::requirement:
      entry->required.push_back(index);
      break;
    case RegistrationKind::requirementIfProvided:
      entry->requiredIfProvided.push_back(index);
      break;
    case RegistrationKind::use:
      entry->used.push_back(index);
      break;
    case RegistrationKind::provider:
      entry->provided.push_back({index, update});
      break;
  }
}

void Controller::registerRequirement(ObjectLoader<Representation>* registrar, const char* moduleName)
{
  registerDeclaration(RegistrationKind::requirement, registrar, moduleName, nullptr);
}

void Controller::registerRequirementIfProvided(ObjectLoader<Representation>* registrar, const char* moduleName)
{
  registerDeclaration(RegistrationKind::requirementIfProvided, registrar, moduleName, nullptr);
}

void Controller::registerUse(ObjectLoader<Representation>* registrar, const char* moduleName)
{
  registerDeclaration(RegistrationKind::use, registrar, moduleName, nullptr);
}

void Controller::registerProvider(ObjectLoader<Representation>* registrar, const char* moduleName,
                                  UpdateFunction update)
{
  registerDeclaration(RegistrationKind::provider, registrar, moduleName, update);
}

Representation* Controller::getRepresentation(const char* representationName, const char* moduleName)
{
  Process* process = processOfModule(moduleName);
  if(!process)
    return nullptr;
  // During construction the answer is null and the whole setup is marked as failed, which init
  // notices once loading returns.
  if(process->isConstructing())
  {
    logging::info("Constructor of %s accesses uninitialized representation %s! Use init method.\n", moduleName,
                  representationName);
    theController->failSetup(); // it has a process of this module
    return nullptr;
  }
  return process->getRepresentation(representationName);
}
