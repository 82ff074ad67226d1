#pragma once

#include <sys/time.h>
#include <ctime>

/**
 * Measures wall-clock time and the CPU time of the calling thread between
 * start() and stop(). Both calls must come from the same thread, since the
 * CPU clock is the calling thread's. Values are meaningful after a start and
 * a stop; nothing allocates.
 */
class StopWatch
{
public:
  void start();
  void stop();

  double wallSeconds() const;
  double wallMilliseconds() const;
  double wallMicroseconds() const;

  double cpuSeconds() const;
  double cpuMilliseconds() const;
  double cpuMicroseconds() const;

private:
  timeval wallStart{};
  timeval wallStop{};
  timespec cpuStart{};
  timespec cpuStop{};
};
