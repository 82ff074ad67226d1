#pragma once

#include "framework/ControllerPlugin.h"

#include <memory>

class MonitorConnection;

/**
 * Owns the program's one monitor connection: creates it (unconnected) when
 * the controller initialises its plugins, publishes it for the modules
 * constructed afterwards, and after every cycle of every process discards
 * whatever the server has sent on it.
 */
class MonitorConnectionPlugin : public ControllerPlugin
{
public:
  explicit MonitorConnectionPlugin(Controller* controller);
  ~MonitorConnectionPlugin() override;

  void init() override;
  void deinit() override;
  void afterCycle(Process* process) override;

  MonitorConnection* getMonitorConnection() const { return monitorConnection.get(); }

  /**
   * The connection published by the plugin's init, null before and after it.
   * Modules that place robots or the ball take it when they are constructed,
   * which happens after the plugins are initialised.
   */
  static MonitorConnection* published();
  /** Publishes another connection (or none); for programs and tests that make their own. */
  static void publish(MonitorConnection* connection);

private:
  std::unique_ptr<MonitorConnection> monitorConnection;
};
