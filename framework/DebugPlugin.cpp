/*
 * Gives each process its own timing state and keeps measuring cheap after the first cycle. init
 * fills the table; during a process's first cycle beforeAction creates a watch for each step it
 * meets. afterCycle then picks the one step to time next, so that later hooks compare the step
 * with a pointer instead of looking it up. Other code reaches a context through the static
 * getDebugContext, which works on the published instance.
 */
#include "framework/DebugPlugin.h"

#include "framework/Controller.h"
#include "framework/Process.h"

namespace
{
DebugPlugin* theDebugPlugin = nullptr;
}

DebugPlugin::DebugPlugin(Controller* controller) : ControllerPlugin(controller) {}

DebugPlugin::~DebugPlugin()
{
  // Another plugin may have been published since, and its pointer must survive this destructor.
  if(theDebugPlugin == this)
    theDebugPlugin = nullptr;
}

void DebugPlugin::setInstance(DebugPlugin* plugin)
{
  theDebugPlugin = plugin;
}

DebugPlugin* DebugPlugin::getInstance()
{
  return theDebugPlugin;
}

void DebugPlugin::init()
{
  for(const auto& process : controller->getProcesses())
  {
    ProcessState& state = processes[process.get()];
    // A repeated init keeps an existing context, so pointers handed out earlier stay valid.
    if(!state.context)
      state.context = std::make_unique<DebugContext>();
  }
}

void DebugPlugin::deinit()
{
  // Destroys the contexts too, so a pointer from getContext must not be used afterwards.
  processes.clear();
}

DebugPlugin::ProcessState* DebugPlugin::find(const Process* process)
{
  auto found = processes.find(process);
  return found == processes.end() ? nullptr : &found->second;
}

DebugContext* DebugPlugin::getContext(const Process* process) const
{
  auto found = processes.find(process);
  return found == processes.end() ? nullptr : found->second.context.get();
}

void DebugPlugin::beforeAction(Process* process, Action* action)
{
  ProcessState* state = find(process);
  if(!state)
    return;
  if(state->everyStepKnown)
  {
    if(action == state->dueStep)
      state->dueWatch->start();
    return;
  }
  auto watch = state->stepWatches.find(action);
  if(watch == state->stepWatches.end())
  {
    StopWatch* started = state->context->timing.start(action->getName());
    state->stepWatches.emplace(action, started);
    // The reverse table is filled together with stepWatches, since afterCycle starts from the due
    // watch and needs its step.
    state->stepOfWatch.emplace(started, action);
  }
  else if(watch->second == state->context->timing.due())
    watch->second->start();
}

void DebugPlugin::afterAction(Process* process, Action* action)
{
  ProcessState* state = find(process);
  if(!state)
    return;
  if(state->everyStepKnown)
  {
    if(action == state->dueStep)
      state->dueWatch->stop();
    return;
  }
  auto watch = state->stepWatches.find(action);
  if(watch != state->stepWatches.end() && watch->second == state->context->timing.due())
    watch->second->stop();
}

void DebugPlugin::afterCycle(Process* process)
{
  ProcessState* state = find(process);
  if(!state)
    return;
  state->context->afterCycle();
  // Only a whole cycle ends here, so every step of the process has run once.
  state->everyStepKnown = true;
  // Looked up after the context has ended its cycle. A due watch that belongs to no step leaves
  // dueStep null, and the hooks then time nothing.
  const auto due = state->stepOfWatch.find(state->context->timing.due());
  state->dueStep = due == state->stepOfWatch.end() ? nullptr : due->second;
  state->dueWatch = due == state->stepOfWatch.end() ? nullptr : state->stepWatches[due->second];
}

DebugContext* DebugPlugin::getDebugContext(const char* name)
{
  if(!theDebugPlugin || !theDebugPlugin->controller)
    return nullptr;
  const Controller& controller = *theDebugPlugin->controller;
  const Process* process = nullptr;
  const auto& modules = controller.getModuleToProcess();
  const auto& representations = controller.getRepresentationToProcess();
  auto module = modules.find(name);
  if(module != modules.end())
    process = module->second;
  else
  {
    auto representation = representations.find(name);
    if(representation != representations.end())
      process = representation->second;
    else if(!representations.empty())
      process = representations.begin()->second;
  }
  // process is still null when the name is unknown and no representation exists.
  return process ? theDebugPlugin->getContext(process) : nullptr;
}
