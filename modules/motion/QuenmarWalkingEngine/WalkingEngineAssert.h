#pragma once

#include <cstdio>
#include <cstring>
#include "framework/Logging.h"

// Internal conditions of the pendulum walking engine: a broken condition is
// reported as one line on standard output and the computation goes on with
// the values as they are (a walking robot must not stop in mid-step).
//
//   WALKING_ENGINE_ASSERT(next.xv0.y == 0.f);
#define WALKING_ENGINE_ASSERT(condition) \
  do \
  { \
    if(!(condition)) \
      ::walkingEngineAssertFailed(__FILE__, __LINE__, #condition); \
  } while(false)

// Prints "<source file>:<line> ASSERT(<condition>) failed" with the file's
// base name (the build's absolute path says nothing to the reader).
inline void walkingEngineAssertFailed(const char* file, int line, const char* condition)
{
  const char* slash = std::strrchr(file, '/');
  logging::info("%s:%d ASSERT(%s) failed\n", slash ? slash + 1 : file, line, condition);
}
