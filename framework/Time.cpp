#include "framework/Time.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace
{
std::int64_t wallClockMs()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}

int getCurrentTimeMs()
{
  static std::once_flag baseSet;
  static std::int64_t base = 0;
  const std::int64_t now = wallClockMs();
  std::call_once(baseSet, [now] { base = now - 1000; });
  // Reduce modulo 2^32 through the unsigned type, then reinterpret as two's
  // complement: exactly what the wrapping 32-bit subtraction would give.
  const std::uint32_t wrapped = static_cast<std::uint32_t>(now - base);
  return wrapped <= 0x7fffffffu ? static_cast<int>(wrapped)
                                : -static_cast<int>(0xffffffffu - wrapped) - 1;
}
