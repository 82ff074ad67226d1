/*
 * Hands out one function-local SharedFlags, built thread-safely on the first call.
 */
#include "framework/SharedFlags.h"

SharedFlags& SharedFlags::instance()
{
  static SharedFlags flags;
  return flags;
}
