#pragma once

/**
 * Wall-clock milliseconds since the first call, plus 1000 (the first call
 * returns 1000). The difference is taken in 64 bits and reduced to 32 bits,
 * which gives the same values as the classic wrapping 32-bit millisecond clock
 * without its undefined signed overflow: differences of two results stay
 * correct for about 24.8 days. Thread-safe.
 */
int getCurrentTimeMs();
