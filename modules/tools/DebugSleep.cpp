/*
 * Blocks the calling thread for a fixed time in every execute.
 */
#include "modules/tools/DebugSleep.h"

#include <unistd.h>

namespace
{
constexpr useconds_t debugSleepTime = 10000; // us
}

void DebugSleep::execute()
{
  usleep(debugSleepTime);
}

MAKE_MODULE(DebugSleep)
