/*
 * Owns the monitor connection between init and deinit, lends it to modules through a shared static
 * pointer and drains its input in afterCycle.
 */
#include "modules/simulation/MonitorConnectionPlugin.h"

#include "framework/Module.h"
#include "modules/simulation/MonitorConnection.h"

MonitorConnectionPlugin::MonitorConnectionPlugin(Controller* controller) : ControllerPlugin(controller) {}

MonitorConnectionPlugin::~MonitorConnectionPlugin() { deinit(); }

void MonitorConnectionPlugin::init()
{
  monitorConnection = std::make_unique<MonitorConnection>();
  PluginModuleBase::theMonitorConnection = monitorConnection.get();
}

void MonitorConnectionPlugin::deinit()
{
  // Withdraws the pointer before the object is destroyed, and only while it is still this plugin's
  // own; a repeated deinit changes nothing.
  if(PluginModuleBase::theMonitorConnection == monitorConnection.get())
    PluginModuleBase::theMonitorConnection = nullptr;
  monitorConnection.reset();
}

void MonitorConnectionPlugin::afterCycle(Process*)
{
  if(monitorConnection)
    monitorConnection->drainInput();
}
