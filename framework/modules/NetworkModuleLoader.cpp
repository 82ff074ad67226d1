/*
 * Builds a process's network module; create() calls destroy() before storing a new one, so one
 * instance is held.
 */
#include "framework/modules/NetworkModuleLoader.h"

#include "framework/modules/NetworkModule.h"

Module* NetworkModuleLoader::create()
{
  destroy();
  instance = new NetworkModule(name, process);
  return instance;
}

std::unique_ptr<ObjectLoader<Module>> NetworkModuleLoader::make(const std::string& name, Process* process)
{
  return std::make_unique<NetworkModuleLoader>(name, process);
}
