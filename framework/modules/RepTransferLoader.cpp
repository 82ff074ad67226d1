/*
 * Builds the transfer module for a source process; create() calls destroy() first, then stores the
 * new instance.
 */
#include "framework/modules/RepTransferLoader.h"

#include "framework/modules/RepTransfer.h"

Module* RepTransferLoader::create()
{
  destroy();
  instance = new RepTransfer(name, source);
  return instance;
}

std::unique_ptr<ObjectLoader<Module>> RepTransferLoader::make(const std::string& name, Process* source)
{
  return std::make_unique<RepTransferLoader>(name, source);
}
