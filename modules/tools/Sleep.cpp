/*
 * Blocks its thread every cycle for a time read once at init; zero or less means no pause.
 */
#include "modules/tools/Sleep.h"

#include <unistd.h>

namespace
{
// Read at init.
const ConfigKeyDeclaration initKeys("Sleep", {"sleep_time"});
} // namespace

void Sleep::init()
{
  sleepTime = config.getInt("sleep_time", 100000);
}

void Sleep::execute()
{
  if(sleepTime > 0)
    usleep(static_cast<useconds_t>(sleepTime));
}

MAKE_MODULE(Sleep)
