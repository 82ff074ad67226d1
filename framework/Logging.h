#pragma once

#include <cstdio>

/**
 * The program's one channel for messages to the user. Every module reports
 * through it instead of writing to a stream itself:
 *
 *   logging::info("Could not read %s!\n", fileName);   // the program's own texts
 *   logging::warning("%s requires RobotPose\n", name);   // something is missing, the run goes on
 *   logging::error("No connection!\n");                  // a failure
 *   logging::debug("ratio[%d]=%1.3lf  ", i, ratio);      // output a debug request asked for
 *
 * A message is written exactly as formatted (no prefix, no added end of
 * line), so texts that scripts or people read stay byte for byte what they
 * were. Debug, info and warning messages go to standard output, errors to
 * standard error, unless setDestination sends a level elsewhere (e.g. into a
 * log file). Each message is flushed, so that messages of both streams keep
 * their order. Messages below the minimum level (setMinimumLevel) are dropped
 * before they are formatted.
 *
 * A module that cannot go on does not end the program: it reports the reason
 * here and asks for the end of the run with stopWithStatus (StopFlag.h).
 */
namespace logging
{
enum class Level
{
  debug,
  info,
  warning,
  error
};

void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void write(Level level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/** Sends a level to a stream (not owned; null restores the default stream of the level). */
void setDestination(Level level, std::FILE* stream);
/** Drops messages below `level` (default: none dropped). */
void setMinimumLevel(Level level);
} // namespace logging
