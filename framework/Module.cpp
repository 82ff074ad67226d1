#include "framework/Module.h"

#include "framework/DebugPlugin.h"

Module::Module(const std::string& name) : config(name), log(name)
{
  debugContext = DebugPlugin::getDebugContext(name.c_str());
  Controller* controller = Controller::getInstance();
  shared = controller ? &controller->getSharedState() : nullptr;
  // Members made after this base (lazily bound configuration values) declare their keys here.
  Config::setConfigBeingMade(&config);
}

Module::~Module() = default;
