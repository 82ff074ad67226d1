#pragma once

#include "framework/Module.h"

#include <memory>
#include <string>

class Process;

// Creates the transfer module that copies representations from `source` into
// the process that lists it; named after the source process, "2" and the
// destination process (e.g. "cognition2motion").
class RepTransferLoader : public ObjectLoader<Module>
{
public:
  RepTransferLoader(const std::string& name, Process* source) : name(name), source(source) {}
  ~RepTransferLoader() override { destroy(); }

  Module* create() override;
  const char* getName() const override { return name.c_str(); }

  // The controller's factory for transfer lines.
  static std::unique_ptr<ObjectLoader<Module>> make(const std::string& name, Process* source);

private:
  std::string name;
  Process* source;
};
