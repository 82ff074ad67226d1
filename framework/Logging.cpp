/*
 * Formats printf-style messages and writes them to a stream chosen by level. The public functions
 * pack their variable arguments and meet in writeArguments, which checks the threshold, picks the
 * stream and flushes it. Destinations and threshold are relaxed atomics, so other threads may log
 * while they change.
 */
#include "framework/Logging.h"

#include <atomic>
#include <cstdarg>

namespace logging
{
namespace
{
constexpr int levelCount = 4;

std::atomic<std::FILE*> destinations[levelCount] = {};
std::atomic<int> minimumLevel{0};

std::FILE* destinationOf(Level level)
{
  if(std::FILE* stream = destinations[static_cast<int>(level)].load(std::memory_order_relaxed))
    return stream;
  return level == Level::error ? stderr : stdout;
}

void writeArguments(Level level, const char* format, std::va_list arguments)
{
  // Levels compare in enum order: with minimum warning (2), info (1) is dropped and error (3)
  // passes.
  if(static_cast<int>(level) < minimumLevel.load(std::memory_order_relaxed))
    return;
  std::FILE* stream = destinationOf(level);
  std::vfprintf(stream, format, arguments);
  std::fflush(stream);
}
} // namespace

// A macro, because va_start has to run in the variadic function itself.
#define VT_LOGGING_FORWARD(level) \
  std::va_list arguments; \
  va_start(arguments, format); \
  writeArguments(level, format, arguments); \
  va_end(arguments)

void debug(const char* format, ...)
{
  VT_LOGGING_FORWARD(Level::debug);
}

void info(const char* format, ...)
{
  VT_LOGGING_FORWARD(Level::info);
}

void warning(const char* format, ...)
{
  VT_LOGGING_FORWARD(Level::warning);
}

void error(const char* format, ...)
{
  VT_LOGGING_FORWARD(Level::error);
}

void write(Level level, const char* format, ...)
{
  VT_LOGGING_FORWARD(level);
}

#undef VT_LOGGING_FORWARD

void setDestination(Level level, std::FILE* stream)
{
  destinations[static_cast<int>(level)].store(stream, std::memory_order_relaxed);
}

void setMinimumLevel(Level level)
{
  minimumLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}
} // namespace logging
