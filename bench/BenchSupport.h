#pragma once

// What the benchmarks share: the program's allocation counter and the
// measurements of the per-cycle path built on it, and the players of a full
// game for the playing layers.

#include <benchmark/benchmark.h>

#include <cstddef>

struct OtherRobotsData;

/** Heap allocations of the benchmark program so far, all threads (the one replaced operator new, ConfigBench.cpp). */
std::size_t benchAllocationCount();

namespace benchsupport
{
/** Whether the counter sees an allocation: without that, a count of zero would mean nothing. */
bool allocationCounterWorks();

/**
 * Runs `cycle` under the benchmark loop and reports its heap allocations per
 * iteration as the counter `counter`; returns their number.
 */
template <class Cycle>
std::size_t countAllocations(benchmark::State& state, Cycle cycle, const char* counter = "allocs/cycle")
{
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
    cycle();
  const std::size_t allocations = benchAllocationCount() - before;
  state.counters[counter] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  return allocations;
}

/**
 * countAllocations for a path that must not allocate: the benchmark fails
 * (SkipWithError) with `failure` when the cycle allocated, and before it runs
 * when the counter does not work.
 */
template <class Cycle>
void requireNoAllocations(benchmark::State& state, Cycle cycle, const char* failure = "the cycle allocated",
                          const char* counter = "allocations")
{
  if(!allocationCounterWorks())
  {
    state.SkipWithError("allocation counter inactive");
    return;
  }
  if(countAllocations(state, cycle, counter) != 0)
    state.SkipWithError(failure);
}

/**
 * A full game seen by player 6 of the own team on the 30 x 20 m field: its 10
 * teammates spread over the own half and midfield, the 11 opponents over
 * theirs, all upright but opponent `fallenOpponent` (when one of 1..11).
 */
void fillFullTeams(OtherRobotsData& robots, int fallenOpponent = 0);
} // namespace benchsupport
