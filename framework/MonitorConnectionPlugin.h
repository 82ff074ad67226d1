#pragma once

// The monitor-connection plugin lives with the monitor connection in the
// simulation server interface.
#include "modules/simulation/MonitorConnectionPlugin.h"
