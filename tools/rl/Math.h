#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "framework/Logging.h"

// Shared ground of the Tavrel reinforcement-learning library: the one way a
// library check fails, the numeric checks of probabilities and learning
// signals, the library's pseudo-random source and the hashing of integer
// tuples into a bounded feature range.

namespace Tavrel
{
/** A library check failed; what() is the checked expression. */
class CheckFailed : public std::logic_error
{
public:
  using std::logic_error::logic_error;
};

/** The line of a failed library check, for checks whose operation can report the failure itself. */
inline void reportFailedCheck(const char* func, const char* file, unsigned line, const char* expression)
{
  logging::info("Failed assertion! __func=%s __file=%s  __lineno=%u __sexp=%s \n", func, file, line, expression);
}

/**
 * A library check failed: one line on standard output naming the checking
 * operation, the library file, the line and the checked expression, then
 * CheckFailed is thrown. The checks guard invariants whose violation would
 * corrupt learned weights silently, so the operation is not carried out; the
 * program decides whether it can go on (a module's run stops).
 */
[[noreturn]] inline void failedAssertion(const char* func, const char* file, unsigned line, const char* expression)
{
  reportFailedCheck(func, file, line, expression);
  throw CheckFailed(expression);
}
} // namespace Tavrel

/** Checks `condition`; on failure reports `func`, `file`, this line and `text` and throws CheckFailed. */
#define TAVREL_CHECK(condition, func, file, text) \
  do \
  { \
    if(!(condition)) \
      ::Tavrel::failedAssertion(func, file, static_cast<unsigned>(__LINE__), text); \
  } while(false)

namespace Tavrel
{
constexpr const char* mathFile = "./tools/rl/Math";

/** Fails unless `value` is a finite number. */
inline void checkValue(double value)
{
  const bool bvalue = !std::isnan(value) && std::fabs(value) <= std::numeric_limits<double>::max();
  TAVREL_CHECK(bvalue, "checkValue", mathFile, "bvalue");
}

/** Fails unless the entries of `distribution` (any vector with dimension and getEntry) sum to 1 within 1e-6. */
template <class V>
void checkDistribution(const V& distribution)
{
  double sum = 0.0;
  for(int i = 0; i < distribution.dimension(); ++i)
    sum += distribution.getEntry(i);
  const bool bvalue = std::fabs(1.0 - sum) < 1e-6;
  TAVREL_CHECK(bvalue, "checkDistribution", mathFile, "bvalue");
}

/**
 * 128-bit xorshift generator. The creator chooses all four state words, so
 * two agents built with the same words draw the same sequence (and hash their
 * features alike).
 */
class RandomSource
{
public:
  RandomSource(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) : x(x), y(y), z(z), w(w) {}

  /** One step; returns the new x, which is the y held before the step. */
  std::uint32_t next()
  {
    const std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return x;
  }

  /** A double in [0, 1): 2^31 - 1 itself maps to 0. */
  double uniform() { return static_cast<double>(next() % 2147483647u) / 2147483647.0; }

private:
  std::uint32_t x, y, z, w;
};

/** MurmurHash3, x86 32-bit variant, of `length` bytes read as little-endian 32-bit blocks. */
std::uint32_t murmurHash3x86_32(const void* key, int length, std::uint32_t seed);

/** Maps integer tuples to indices 0..memorySize-1. */
class Hashing
{
public:
  virtual ~Hashing() = default;
  virtual int hash(const int* key, int count) = 0;
  virtual int memorySize() const = 0;
};

class AbstractHashing : public Hashing
{
public:
  explicit AbstractHashing(int memorySize) : size(memorySize) {}
  int memorySize() const override { return size; }

protected:
  int size;
};

/** MurmurHash3 of the key's words with a seed drawn once from the random source. */
class MurmurHashing : public AbstractHashing
{
public:
  MurmurHashing(RandomSource* random, int memorySize) : AbstractHashing(memorySize), random(random), seed(random->next()) {}

  int hash(const int* key, int count) override
  {
    lastHash = murmurHash3x86_32(key, count * 4, seed);
    return static_cast<int>(lastHash % static_cast<std::uint32_t>(size));
  }

  std::uint32_t getSeed() const { return seed; }
  std::uint32_t getLastHash() const { return lastHash; }

private:
  [[maybe_unused]] RandomSource* random; // not owned; kept with the hashing it seeded
  std::uint32_t seed;
  std::uint32_t lastHash = 0;
};
} // namespace Tavrel
