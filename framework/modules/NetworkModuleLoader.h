#pragma once

#include "framework/Module.h"

#include <memory>
#include <string>

class Process;

// Creates the network module of a process ("network_" + process name), which
// receives the representations of that process's "network" lines.
class NetworkModuleLoader : public ObjectLoader<Module>
{
public:
  NetworkModuleLoader(const std::string& name, Process* process) : name(name), process(process) {}
  ~NetworkModuleLoader() override { destroy(); }

  Module* create() override;
  const char* getName() const override { return name.c_str(); }

  // The controller's factory for network lines.
  static std::unique_ptr<ObjectLoader<Module>> make(const std::string& name, Process* process);

private:
  std::string name;
  Process* process;
};
