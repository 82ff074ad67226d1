#include "framework/Module.h"

#include "framework/DebugPlugin.h"

MonitorConnection* PluginModuleBase::theMonitorConnection = nullptr;

Module::Module(const std::string& name) : config(name), log(name)
{
  debugContext = DebugPlugin::getDebugContext(name.c_str());
  monitorConnection = theMonitorConnection;
}

Module::~Module() = default;
