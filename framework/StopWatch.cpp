/*
 * Keeps the raw start and stop readings of two clocks and subtracts them only when a result is
 * asked for. A new start() without its stop() therefore mixes the readings of two runs.
 */
#include "framework/StopWatch.h"

void StopWatch::start()
{
  gettimeofday(&wallStart, nullptr);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
}

void StopWatch::stop()
{
  gettimeofday(&wallStop, nullptr);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStop);
}

double StopWatch::wallSeconds() const
{
  // Seconds and fractions are subtracted apart, and a negative fraction makes up the borrow: from
  // 1.9 s to 3.1 s gives 2 - 0.8 = 1.2.
  return static_cast<double>(wallStop.tv_sec - wallStart.tv_sec) +
         static_cast<double>(wallStop.tv_usec - wallStart.tv_usec) / 1e6;
}

double StopWatch::wallMilliseconds() const
{
  return static_cast<double>(wallStop.tv_sec - wallStart.tv_sec) * 1e3 +
         static_cast<double>(wallStop.tv_usec - wallStart.tv_usec) / 1e3;
}

double StopWatch::wallMicroseconds() const
{
  return static_cast<double>(wallStop.tv_sec - wallStart.tv_sec) * 1e6 +
         static_cast<double>(wallStop.tv_usec - wallStart.tv_usec);
}

double StopWatch::cpuSeconds() const
{
  // The CPU readings carry nanoseconds, not microseconds, hence 1e9 here.
  return static_cast<double>(cpuStop.tv_sec - cpuStart.tv_sec) +
         static_cast<double>(cpuStop.tv_nsec - cpuStart.tv_nsec) / 1e9;
}

double StopWatch::cpuMilliseconds() const
{
  return static_cast<double>(cpuStop.tv_sec - cpuStart.tv_sec) * 1e3 +
         static_cast<double>(cpuStop.tv_nsec - cpuStart.tv_nsec) / 1e6;
}

double StopWatch::cpuMicroseconds() const
{
  return static_cast<double>(cpuStop.tv_sec - cpuStart.tv_sec) * 1e6 +
         static_cast<double>(cpuStop.tv_nsec - cpuStart.tv_nsec) / 1e3;
}
