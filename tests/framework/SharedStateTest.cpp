/*
 * Checks that SharedState keeps one record per type until reset, and that an access held by one
 * thread keeps the others out.
 */
#include "framework/SharedState.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Counter
{
  // Not zero, so a reset that merely cleared the memory would be noticed.
  int value = 7;
};
struct Other
{
  int value = 0;
};
} // namespace

TEST(SharedStateTest, OneRecordPerTypeKeptBetweenAccessesUntilReset)
{
  SharedState shared;
  shared.access<Counter>()->value = 42;
  shared.access<Other>()->value = 1;
  EXPECT_EQ(shared.access<Counter>()->value, 42);
  EXPECT_EQ(shared.access<Other>()->value, 1);

  shared.reset();
  EXPECT_EQ(shared.access<Counter>()->value, 7); // default-constructed again
  EXPECT_EQ(shared.access<Other>()->value, 0);
}

TEST(SharedStateTest, AnAccessExcludesTheOtherThreads)
{
  SharedState shared;
  shared.access<Counter>()->value = 0;
  std::vector<std::thread> threads;
  for(int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      for(int i = 0; i < 10000; ++i)
      {
        // Named so that it lives, and holds the lock, across both the read and the write.
        SharedState::Access<Counter> counter = shared.access<Counter>();
        const int seen = counter->value; // a read-modify-write that only the lock keeps whole
        counter->value = seen + 1;
      }
    });
  for(std::thread& thread : threads)
    thread.join();
  // Four threads times 10000 increments; a lost update would lower the sum.
  EXPECT_EQ(shared.access<Counter>()->value, 40000);
}
