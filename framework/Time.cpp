#include "framework/Time.h"

#include <chrono>
#include <mutex>

namespace timedetail
{
int wrappedDifference(std::int64_t nowMs, std::int64_t baseMs)
{
  // Unsigned arithmetic wraps by definition; the result is then read back as
  // two's complement without relying on an implementation-defined conversion.
  const std::uint32_t wrapped = static_cast<std::uint32_t>(static_cast<std::uint64_t>(nowMs) -
                                                           static_cast<std::uint64_t>(baseMs));
  return wrapped <= 0x7fffffffu ? static_cast<int>(wrapped) : -static_cast<int>(0xffffffffu - wrapped) - 1;
}
}

int getCurrentTimeMs()
{
  using namespace std::chrono;
  static std::once_flag baseSet;
  static std::int64_t base = 0;
  const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  std::call_once(baseSet, [now] { base = now - 1000; });
  return timedetail::wrappedDifference(now, base);
}
