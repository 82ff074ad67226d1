#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/HeadMotionRequest.h"

MODULE(Sleep)
END_MODULE

/** Slows its process down by "sleep_time" microseconds every cycle. */
class Sleep : public SleepBase
{
public:
  void init() override;
  void execute() override;

private:
  int sleepTime = 0; // us
};
