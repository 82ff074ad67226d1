#include "modules/modeling/SelfLocator/SelfLocatorDebugger.h"
#include "framework/Logging.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
SelfLocatorDebugger* selfLocatorInstance = nullptr;
// Processes initialise their modules in their own threads.
std::mutex instanceMutex;

[[noreturn]] void requirementFailed(const char* condition, int line, const char* function)
{
  logging::error("modules/modeling/SelfLocator/SelfLocatorDebugger.cpp:%d: %s: Assertion `%s' failed.\n", line,
               function, condition);
  std::exit(1);
}
} // namespace

void SelfLocatorDebugger::create(DebugContext* context)
{
  std::lock_guard<std::mutex> lock(instanceMutex);
  if(selfLocatorInstance)
    requirementFailed("!selfLocatorInstance", __LINE__, "static void SelfLocatorDebugger::create(Debug&)");
  selfLocatorInstance = new SelfLocatorDebugger(context);
}

SelfLocatorDebugger& SelfLocatorDebugger::getInstance()
{
  std::lock_guard<std::mutex> lock(instanceMutex);
  if(!selfLocatorInstance)
    requirementFailed("selfLocatorInstance", __LINE__, "static SelfLocatorDebugger& SelfLocatorDebugger::getInstance()");
  return *selfLocatorInstance;
}

void SelfLocatorDebugger::destroy()
{
  std::lock_guard<std::mutex> lock(instanceMutex);
  delete selfLocatorInstance;
  selfLocatorInstance = nullptr;
}
