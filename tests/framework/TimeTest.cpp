#include "framework/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

TEST(TimeTest, StartsAtOneThousandAndCountsMilliseconds)
{
  const int first = getCurrentTimeMs();
  EXPECT_GE(first, 1000); // exactly 1000 when this is the program's first call
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int later = getCurrentTimeMs();
  EXPECT_GE(later - first, 29);
  EXPECT_LT(later - first, 2000);
}

TEST(TimeTest, DifferenceWrapsLikeThirtyTwoBitArithmetic)
{
  const std::int64_t base = 1765540000000 - 1000; // wall-clock milliseconds around 2025
  struct Case
  {
    std::int64_t elapsed;
    int result;
  } cases[] = {
    {1000, 1000},
    {2147483647, 2147483647},
    {2147483648, -2147483647 - 1}, // about 24.8 days: the 32-bit clock wraps here
    {2147483649, -2147483647},
    {4294967296, 0},
    {4294967296 + 1500, 1500},
    {-1, -1},
  };
  for(const Case& c : cases)
    EXPECT_EQ(timedetail::wrappedDifference(base + c.elapsed, base), c.result) << c.elapsed;
  // Differences of two wrapped results stay correct across the wrap.
  const int before = timedetail::wrappedDifference(base + 2147483000, base);
  const int after = timedetail::wrappedDifference(base + 2147484000, base);
  EXPECT_EQ(static_cast<int>(static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before)), 1000);
}
