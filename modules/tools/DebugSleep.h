#pragma once

#include "framework/Module.h"

MODULE(DebugSleep)
END_MODULE

/** Slows its process down by 10 ms every cycle, e.g. to watch it over the debug interface. */
class DebugSleep : public DebugSleepBase
{
public:
  void execute() override;
};
