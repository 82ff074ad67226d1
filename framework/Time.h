#pragma once

#include <cstdint>

/**
 * Wall-clock milliseconds since the first call, plus 1000 (the first call
 * returns 1000). The values are those of the classic wrapping 32-bit
 * millisecond clock (differences of two results stay correct for about 24.8
 * days), computed without its undefined signed overflow. Thread-safe.
 */
int getCurrentTimeMs();

namespace timedetail
{
/** (nowMs - baseMs) reduced to a signed 32-bit value as two's-complement wrapping gives it. */
int wrappedDifference(std::int64_t nowMs, std::int64_t baseMs);
}
