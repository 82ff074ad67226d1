/*
 * Each registration appends an entry with empty representation lists to one deque shared by the
 * process.
 */
#include "framework/ModuleRegistry.h"

std::deque<ModuleRegistryEntry>& moduleRegistry()
{
  static std::deque<ModuleRegistryEntry> registry;
  return registry;
}

void registerModuleLoader(ObjectLoader<Module>* loader)
{
  ModuleRegistryEntry entry;
  entry.loader = loader;
  moduleRegistry().push_back(std::move(entry));
}
