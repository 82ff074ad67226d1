#pragma once

#include "framework/ControllerPlugin.h"

class MonitorConnectionPlugin : public ControllerPlugin
{
public:
  using ControllerPlugin::ControllerPlugin;
};
