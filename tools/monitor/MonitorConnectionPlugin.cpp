/*
 * Ties the monitor connection's lifetime to init and deinit, and shares it through a file-level
 * pointer that owns nothing.
 */
#include "tools/monitor/MonitorConnectionPlugin.h"

#include "framework/Controller.h"
#include "tools/monitor/MonitorConnection.h"

namespace
{
MonitorConnection* publishedConnection = nullptr;
} // namespace

MonitorConnection* MonitorConnectionPlugin::published() { return publishedConnection; }

void MonitorConnectionPlugin::publish(MonitorConnection* connection) { publishedConnection = connection; }

MonitorConnectionPlugin::MonitorConnectionPlugin(Controller* controller) : ControllerPlugin(controller) {}

MonitorConnectionPlugin::~MonitorConnectionPlugin() { deinit(); }

void MonitorConnectionPlugin::init()
{
  monitorConnection = std::make_unique<MonitorConnection>(controller ? &controller->getSharedState() : nullptr);
  publishedConnection = monitorConnection.get();
}

void MonitorConnectionPlugin::deinit()
{
  // Cleared before the object is destroyed, so the pointer never dangles. A connection published
  // by someone else stays, and a second call, as from the destructor after an explicit deinit, is
  // harmless.
  if(publishedConnection == monitorConnection.get())
    publishedConnection = nullptr;
  monitorConnection.reset();
}

void MonitorConnectionPlugin::afterCycle(Process*)
{
  if(monitorConnection)
    monitorConnection->drainInput();
}
