/*
 * Turns a configured list of modules into a sequence of steps and runs that sequence in a loop.
 * The setup has a fixed order: loadModules creates the modules, loadRepresentations then creates
 * the representations with a selected provider, and createExecutionOrder builds steps holding raw
 * pointers to both. In a cycle, a module's execute step is followed by the updates of the
 * representations it was selected for, which later steps read. A thread-local pointer to the
 * running module lets getRepresentation compare a read with the declarations. Representations are
 * addressed by their index in the process's list, which the registry entries store too.
 */
#include "framework/Process.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "framework/Controller.h"
#include "framework/ControllerPlugin.h"
#include "framework/DebugRegistry.h"
#include "framework/Logging.h"
#include "framework/Module.h"
#include "framework/Representation.h"
#include "framework/StopFlag.h"

namespace
{
// The module whose step runs in this thread, so that a read can be checked against its declarations.
thread_local const Module* runningModule = nullptr;

void logUndeclaredRead(const char* moduleName, const char* representationName)
{
  logging::error("Module %s reads %s without declaring it!\n", moduleName, representationName);
}

// Atomic because it is shared by all process threads and can be exchanged while they run. It never
// holds null, so getRepresentation calls it without a test.
std::atomic<Process::UndeclaredReadHandler> undeclaredReadHandler{&logUndeclaredRead};

/** Marks the module as running in this thread for the lifetime of the guard. */
class RunningModule
{
public:
  // Keeps the previous module, so that a nested guard hands the thread back to the outer module.
  // The destructor also runs when a step throws, so no stale module remains marked.
  explicit RunningModule(const Module* module) : previous(runningModule) { runningModule = module; }
  ~RunningModule() { runningModule = previous; }
  RunningModule(const RunningModule&) = delete;
  RunningModule& operator=(const RunningModule&) = delete;

private:
  const Module* previous;
};

bool contains(const std::vector<int>& indices, int index)
{
  return std::find(indices.begin(), indices.end(), index) != indices.end();
}
} // namespace

void ModuleExecution::run()
{
  // Set before init as well, so reads made during initialisation are checked like those in
  // execute.
  const RunningModule running(module);
  if(!initialized)
  {
    module->init();
    // Reached only when init returned normally; after an exception the module still counts as
    // uninitialised.
    initialized = true;
  }
  module->execute();
}

const std::string& ModuleExecution::getName()
{
  if(name.empty())
    name = std::string(module->getName()) + ":execute";
  return name;
}

// The debug entry is registered once here, so that a run only has to look at the entry instead of
// building and searching for the name.
RepUpdate::RepUpdate(Module* module, Representation* representation, UpdateFunction update)
  : watchEntry(registerDebugModify((std::string("representation:") + representation->getName()).c_str())),
    module(module),
    representation(representation),
    update(update)
{
}

void RepUpdate::run()
{
  const RunningModule running(module);
  std::lock_guard<std::mutex> lock(representation->mutex);
  // Readers in other threads copy without the lock and keep the copy only
  // when `updating` was clear and `updateCounter` unchanged around it. The
  // exchange (an acquiring read-modify-write) keeps the flag ahead of the
  // writes to the representation.
  representation->updating.exchange(true, std::memory_order_acq_rel);
  try
  {
    update(module, representation);
  }
  catch(...)
  {
    // Readers must not wait for an update that will never end.
    representation->updating.store(false, std::memory_order_release);
    throw;
  }
  // Applied while the mutex is held and `updating` is still set, so readers see the provider's
  // result and the debug change as one update. Transferred representations are left as the update
  // wrote them.
  if(!representation->transferred)
    if(DebugModifyEntry* entry = getDebugModify(*watchEntry))
      applyDebugModify(*entry, *representation);
  // The counter must advance before the flag is cleared. In the opposite order, a reader that
  // copied during the update could find the flag clear and the old count, and keep a half-written
  // copy.
  representation->updateCounter.fetch_add(1, std::memory_order_release);
  representation->updating.store(false, std::memory_order_release);
}

const std::string& RepUpdate::getName()
{
  if(name.empty())
    name = std::string(module->getName()) + ":update" + representation->getName();
  return name;
}

Process::Process(const std::string& name, int priority, Controller* controller)
  : name(name), controller(controller), priority(priority), log(name)
{
}

Process::~Process()
{
  // The thread goes first because it executes the steps, and the steps go before the objects they
  // point to.
  thread.reset();
  executionOrder.clear();
  for(ObjectLoader<Representation>* loader : representations)
    loader->destroy();
  // The registrars in this list live inside the modules destroyed next.
  representations.clear();
  for(const std::string& moduleName : moduleNames)
  {
    ModuleRegistryEntry* entry = Controller::findModuleEntry(moduleName.c_str());
    if(entry && entry->loader->instance)
      entry->loader->destroy();
  }
}

int Process::findRepresentation(const char* representationName) const
{
  for(std::size_t i = 0; i < representations.size(); ++i)
    if(std::strcmp(representations[i]->getName(), representationName) == 0)
      return static_cast<int>(i);
  return -1;
}

Representation* Process::getRepresentation(const char* representationName) const
{
  // Outside a module's step runningModule is null and nothing is checked. An undeclared read is
  // only reported; the lookup below still takes place.
  if(runningModule && !declares(runningModule->getName(), representationName))
    undeclaredReadHandler.load(std::memory_order_relaxed)(runningModule->getName(), representationName);
  const int index = findRepresentation(representationName);
  // Null has two causes: no module declared the name, or it was declared but no instance was
  // created because no provider is selected.
  return index < 0 ? nullptr : representations[static_cast<std::size_t>(index)]->instance;
}

Process::UndeclaredReadHandler Process::setUndeclaredReadHandler(UndeclaredReadHandler handler)
{
  return undeclaredReadHandler.exchange(handler ? handler : &logUndeclaredRead);
}

bool Process::declares(const char* moduleName, const char* representationName) const
{
  if(!controller)
    return false;
  // Declarations live in the module's own process; a transfer module reads
  // the source process's instance of what it declares in its own.
  const auto& moduleToProcess = controller->getModuleToProcess();
  // The search starts from the module's own process, not from this one, because indices are local
  // to a process: index 3 here and index 3 there can be different representations.
  const auto own = moduleToProcess.find(moduleName);
  if(own == moduleToProcess.end())
    return false;
  const ModuleRegistryEntry* entry = Controller::findModuleEntry(moduleName);
  const int index = own->second->findRepresentation(representationName);
  if(!entry || index < 0)
    return false;
  return contains(entry->required, index) || contains(entry->requiredIfProvided, index) ||
         contains(entry->used, index) ||
         std::any_of(entry->provided.begin(), entry->provided.end(),
                     [index](const ProvidedRepresentation& provided) { return provided.index == index; });
}

int Process::addRepresentation(ObjectLoader<Representation>* registrar)
{
  // The first registrar of a name wins, and later ones get its index. The list only grows until
  // the destructor clears it, so indices already handed out stay valid.
  const int index = findRepresentation(registrar->getName());
  if(index >= 0)
    return index;
  representations.push_back(registrar);
  return static_cast<int>(representations.size()) - 1;
}

int Process::loadModules()
{
  // Stays set while the module constructors run, so isConstructing() can tell code called from
  // them that loading is in progress.
  constructing = true;
  logging::info("Load modules for process %s\n", name.c_str());
  int count = 0;
  for(const std::string& moduleName : moduleNames)
  {
    ModuleRegistryEntry* entry = Controller::findModuleEntry(moduleName.c_str());
    if(!entry)
      logging::info("Module %s not found!\n", moduleName.c_str());
    else if(!entry->loader->instance)
    {
      logging::info("Create module %s\n", entry->loader->getName());
      entry->loader->create();
      ++count;
    }
  }
  constructing = false;
  return count;
}

int Process::loadRepresentations()
{
  logging::info("Load representations for process %s\n", name.c_str());
  int count = 0;
  // Depends on loadModules, since the registrars in the list are members of the modules. A
  // representation without a selected provider gets no instance.
  for(ObjectLoader<Representation>* loader : representations)
    if(!loader->instance && selectedProviders.count(loader->getName()))
    {
      loader->create();
      ++count;
    }
  // Reports selections that no loaded module has declared, such as a misspelt name; loading goes
  // on regardless.
  for(const auto& selection : selectedProviders)
    if(findRepresentation(selection.first.c_str()) < 0)
      logging::info("Representation %s not found!\n", selection.first.c_str());
  return count;
}

bool Process::isLoaded(const std::string& moduleName) const
{
  const ModuleRegistryEntry* entry = Controller::findModuleEntry(moduleName.c_str());
  return entry && entry->loader->instance;
}

bool Process::createExecutionOrder()
{
  executionOrder.clear();
  const std::size_t n = representations.size();
  std::vector<bool> hasProvider(n, false), required(n, false), available(n, false);
  std::vector<bool> scheduled(moduleNames.size(), false);

  // Checks the selections before any scheduling: the chosen module must be registered and must
  // list this index among those it provides.
  for(std::size_t i = 0; i < n; ++i)
  {
    auto selection = selectedProviders.find(representations[i]->getName());
    if(selection == selectedProviders.end())
      continue;
    const ModuleRegistryEntry* entry = Controller::findModuleEntry(selection->second.c_str());
    if(!entry)
    {
      logging::info("Module %s not found!\n", selection->second.c_str());
      return false;
    }
    const bool canProvide =
        std::any_of(entry->provided.begin(), entry->provided.end(),
                    [i](const ProvidedRepresentation& p) { return p.index == static_cast<int>(i); });
    if(!canProvide)
    {
      logging::info("Module %s not able to provide %s!\n", selection->second.c_str(), selection->first.c_str());
      return false;
    }
    hasProvider[i] = true;
  }

  // Passes over the module list until none is blocked. If A requires X and B provides it, the list
  // A, B takes two passes: the first skips A and schedules B, the second schedules A. The steps
  // are then B:execute, B:updateX, A:execute.
  for(;;)
  {
    bool metBlocked = false;
    bool scheduledAny = false;
    for(std::size_t k = 0; k < moduleNames.size(); ++k)
    {
      if(scheduled[k])
        continue;
      const ModuleRegistryEntry* entry = Controller::findModuleEntry(moduleNames[k].c_str());
      // A module that is not loaded is passed over without counting as blocked, so it cannot make
      // the order fail by itself.
      if(!entry || !entry->loader->instance)
        continue;
      bool blocked = false;
      // Goes through the whole list even after a missing entry, so that `required` is complete for
      // the failure report.
      for(int index : entry->required)
      {
        required[static_cast<std::size_t>(index)] = true;
        blocked |= !available[static_cast<std::size_t>(index)];
      }
      // Without a provider such a representation is ignored; with one it blocks like a required
      // one. The `used` list is not consulted here and so has no influence on the order.
      for(int index : entry->requiredIfProvided)
        if(hasProvider[static_cast<std::size_t>(index)])
        {
          required[static_cast<std::size_t>(index)] = true;
          blocked |= !available[static_cast<std::size_t>(index)];
        }
      if(blocked)
      {
        metBlocked = true;
        continue;
      }
      Module* module = entry->loader->instance;
      executionOrder.push_back(std::make_unique<ModuleExecution>(module));
      for(const ProvidedRepresentation& provided : entry->provided)
      {
        ObjectLoader<Representation>* loader = representations[static_cast<std::size_t>(provided.index)];
        if(!loader->instance)
          continue;
        // A module may be able to provide more than it was selected for; only the selected
        // representations get an update step.
        auto selection = selectedProviders.find(loader->getName());
        if(selection == selectedProviders.end() || selection->second != moduleNames[k])
          continue;
        executionOrder.push_back(std::make_unique<RepUpdate>(module, loader->instance, provided.update));
        // Takes effect at once, so modules further down the list can still be scheduled in this
        // same pass.
        available[static_cast<std::size_t>(provided.index)] = true;
      }
      scheduled[k] = true;
      scheduledAny = true;
    }
    if(!metBlocked)
      return true;
    // A blocked module and no progress mean that another pass would give the same result.
    // Otherwise each repeated pass has scheduled at least one module, which bounds the loop.
    if(!scheduledAny)
    {
      printOrderFailure(hasProvider, required, scheduled);
      return false;
    }
  }
}

void Process::printOrderFailure(const std::vector<bool>& hasProvider, const std::vector<bool>& required,
                                const std::vector<bool>& scheduled)
{
  logging::info("Process %s: Could not create execution order!\n", name.c_str());
  logging::info("Representations without provider:\n");
  // Modules that wait for a representation, then those that only use it:
  // a used one never blocks, but without provider it stays at its defaults.
  const auto readers = [&](std::size_t i, bool waiting) {
    std::vector<const char*> names;
    for(std::size_t k = 0; k < moduleNames.size(); ++k)
    {
      // Scheduled modules are left out only when looking for waiting ones; a module that merely
      // uses the representation is listed even if it found its place.
      if((waiting && scheduled[k]) || !isLoaded(moduleNames[k]))
        continue;
      const ModuleRegistryEntry* entry = Controller::findModuleEntry(moduleNames[k].c_str());
      if(contains(waiting ? entry->required : entry->used, static_cast<int>(i)))
        names.push_back(moduleNames[k].c_str());
    }
    return names;
  };
  for(std::size_t i = 0; i < representations.size(); ++i)
  {
    if(hasProvider[i])
      continue;
    const std::vector<const char*> users = readers(i, false);
    // Representations that nobody requires or uses are omitted. The rest appear in a form like "X
    // (required by A B; used by C)".
    if(!required[i] && users.empty())
      continue;
    logging::info("    %s (", representations[i]->getName());
    if(required[i])
    {
      logging::info("required by");
      for(const char* module : readers(i, true))
        logging::info(" %s", module);
    }
    if(!users.empty())
    {
      logging::info(required[i] ? "; used by" : "used by");
      for(const char* module : users)
        logging::info(" %s", module);
    }
    logging::info(")\n");
  }
  logging::info("Cycles:\n");
  std::vector<std::string> visited;
  for(std::size_t k = 0; k < moduleNames.size(); ++k)
  {
    if(scheduled[k] || !isLoaded(moduleNames[k]))
      continue;
    // Each start needs a fresh list, because modules ruled out for one start may lie on the cycle
    // of another. A cycle of two modules is therefore printed twice, once from each.
    visited.clear();
    if(findCycle(moduleNames[k], std::string(), visited, hasProvider))
      logging::info("%s\n", moduleNames[k].c_str());
  }
}

bool Process::findCycle(const std::string& start, const std::string& current, std::vector<std::string>& visited,
                        const std::vector<bool>& hasProvider)
{
  // Tested before the module is added to `visited`, so the start never enters that list and can be
  // reached again. The indentation printed here begins the line.
  if(current == start)
  {
    logging::info("    ");
    return true;
  }
  const std::string& module = current.empty() ? start : current;
  if(!current.empty())
    visited.push_back(current);
  const ModuleRegistryEntry* entry = Controller::findModuleEntry(module.c_str());
  if(!entry)
    return false;

  // The path is printed while the recursion unwinds: from the start module's
  // provider back to the start module.
  auto follow = [&](int index) {
    const char* representation = representations[static_cast<std::size_t>(index)]->getName();
    auto selection = selectedProviders.find(representation);
    if(selection == selectedProviders.end())
      return false;
    const std::string& provider = selection->second;
    // Keeps the recursion finite when the path runs into a cycle that does not contain the start
    // module.
    if(std::find(visited.begin(), visited.end(), provider) != visited.end())
      return false;
    if(!findCycle(start, provider, visited, hasProvider))
      return false;
    // If A requires X from B and B requires Y from A, starting at A prints "A -> Y -> ", then "B
    // -> X -> ", and printOrderFailure adds the closing "A".
    logging::info("%s -> %s -> ", provider.c_str(), representation);
    return true;
  };
  for(int index : entry->required)
    if(follow(index))
      return true;
  // Uses the same condition as createExecutionOrder, so only dependencies that can block are
  // followed.
  for(int index : entry->requiredIfProvided)
    if(hasProvider[static_cast<std::size_t>(index)] && follow(index))
      return true;
  return false;
}

void Process::run()
{
  logging::info("Process %s started.\n", name.c_str());
  while(!stopRequested.load(std::memory_order_relaxed))
    runCycle();
}

void Process::runCycle()
{
  cycleWatch.start();
  const std::vector<ControllerPlugin*>& plugins = controller->getPlugins();
  bool completed = true;
  for(const std::unique_ptr<Action>& step : executionOrder)
  {
    // A stop request takes effect between steps; a running step is left to finish.
    if(stopRequested.load(std::memory_order_relaxed))
    {
      completed = false;
      break;
    }
    Action* action = step.get();
    for(ControllerPlugin* plugin : plugins)
      plugin->beforeAction(this, action);
    // Logged before the step runs, so after a failure the last step name in the log is the one
    // that failed.
    log << action->getName() << std::endl;
    // A step that threw has had its beforeAction calls but gets no afterAction, so plugins cannot
    // count on the two being paired.
    if(!runStep(*action))
    {
      completed = false;
      break;
    }
    for(ControllerPlugin* plugin : plugins)
      plugin->afterAction(this, action);
  }
  // The flag is tested again because a stop may have been requested during the last step. Plugins
  // thus get afterCycle only for a cycle whose steps all ran and that was not being stopped.
  if(completed && !stopRequested.load(std::memory_order_relaxed))
    for(ControllerPlugin* plugin : plugins)
      plugin->afterCycle(this);
  // Also reached after an interrupted cycle, whose times then cover only the steps that ran.
  cycleWatch.stop();
  log << name << " thread timing" << "  cpu ms: " << cycleWatch.cpuMilliseconds()
      << "  wall time ms: " << cycleWatch.wallMilliseconds() << std::endl;
}

bool Process::runStep(Action& action)
{
  // A library check that failed in a module (e.g. a learner's broken
  // invariant) ends the run in order instead of the whole program at once.
  try
  {
    action.run();
    return true;
  }
  catch(const std::exception& failure)
  {
    logging::error("Process %s: %s failed: %s\n", name.c_str(), action.getName().c_str(), failure.what());
    // Requests the stop for the whole run, not just this process; the false result ends the
    // current cycle.
    stopWithStatus(1);
    return false;
  }
}

void Process::start()
{
  // The thread object is created on the first call and kept for later ones; the destructor
  // releases it.
  if(!thread)
    thread = std::make_unique<Thread<Process>>(this, &Process::run);
  thread->start(priority);
}
