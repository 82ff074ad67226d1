#pragma once

// What tests measuring time or memory need to know about the build: under
// AddressSanitizer (tests and agent alike) freed blocks wait in a quarantine
// before they are reused, and every process end adds the leak scan.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_ADDRESS_SANITIZED 1
#endif
#endif

#if defined(TESTSUPPORT_ADDRESS_SANITIZED)
// The sanitizer runtime's count of the bytes handed out and not yet freed
// (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace testsupport
{
#if defined(TESTSUPPORT_ADDRESS_SANITIZED)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif

/**
 * A hang guard's time limit for this build. The sanitizers slow a program down
 * severalfold (its start-up most), so what waits for the agent to get somewhere
 * waits longer there; a hang still runs into the limit.
 */
constexpr int hangLimitMs(int timeoutMs)
{
  return addressSanitized ? 3 * timeoutMs : timeoutMs;
}

/**
 * A bound on the processor time of a piece of work, for this build. Under the
 * sanitizers every memory access is checked: copying large blocks, which is
 * what a cycle that snapshots learned weights does, runs about four times slower.
 */
constexpr double cpuTimeLimitMs(double ms)
{
  return addressSanitized ? 4 * ms : ms;
}

/**
 * Bytes this process holds on the heap now: handed out and not yet freed. Unlike
 * the resident size it does not move with the allocator's caches or, under the
 * sanitizer, with the quarantine, so a growth of a few bytes a cycle shows.
 */
inline std::size_t heapBytesInUse()
{
#if defined(TESTSUPPORT_ADDRESS_SANITIZED)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
} // namespace testsupport
