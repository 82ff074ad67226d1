#include "modules/modeling/SelfLocator/SelfLocatorDebugger.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "framework/Logging.h"
#include "framework/StopFlag.h"

namespace
{
SelfLocatorDebugger* selfLocatorInstance = nullptr;
// Processes initialise their modules in their own threads.
std::mutex instanceMutex;

// Reported as a failed assertion; the run stops with status 1.
void requirementFailed(const char* condition, int line, const char* function)
{
  logging::error("modules/modeling/SelfLocator/SelfLocatorDebugger.cpp:%d: %s: Assertion `%s' failed.\n", line,
               function, condition);
  stopWithStatus(1);
}
} // namespace

void SelfLocatorDebugger::create(DebugContext* context)
{
  std::lock_guard<std::mutex> lock(instanceMutex);
  if(selfLocatorInstance)
  {
    requirementFailed("!selfLocatorInstance", __LINE__, "static void SelfLocatorDebugger::create(Debug&)");
    return; // the first one stays
  }
  selfLocatorInstance = new SelfLocatorDebugger(context);
}

SelfLocatorDebugger& SelfLocatorDebugger::getInstance()
{
  std::lock_guard<std::mutex> lock(instanceMutex);
  if(!selfLocatorInstance)
  {
    requirementFailed("selfLocatorInstance", __LINE__, "static SelfLocatorDebugger& SelfLocatorDebugger::getInstance()");
    // One that draws nowhere, until the run has stopped.
    selfLocatorInstance = new SelfLocatorDebugger(nullptr);
  }
  return *selfLocatorInstance;
}

void SelfLocatorDebugger::destroy()
{
  std::lock_guard<std::mutex> lock(instanceMutex);
  delete selfLocatorInstance;
  selfLocatorInstance = nullptr;
}
