#include "framework/FastOutStream.h"
#include "framework/Log.h"
#include "framework/LogRing.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

// The benchmark program's allocation counter (the one replacement of operator new, ConfigBench.cpp).
std::size_t benchAllocationCount();

// One typical module log line with a few numbers. Without a LogProcess the
// finished line is dropped, so this is the cost of formatting and the hand-over.
static void BM_LogLineWithNumbers(benchmark::State& state)
{
  {
    // The counter must see allocations, or a zero below would mean nothing.
    const std::size_t probe = benchAllocationCount();
    std::string text(200, 'x');
    benchmark::DoNotOptimize(text.data());
    if(benchAllocationCount() == probe)
      state.SkipWithError("allocation counter inactive");
  }
  Log log("SelfLocator");
  double x = 1.2345, y = -0.5;
  int particles = 100;
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
  {
    log << "pose x=" << x << " y=" << y << " rot=" << 0.785398 << " particles=" << particles << std::endl;
    x += 0.001;
    ++particles;
  }
  const std::size_t allocations = benchAllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if(allocations != 0)
    state.SkipWithError("writing a log line allocated");
}
BENCHMARK(BM_LogLineWithNumbers);

static void BM_FormatReal(benchmark::State& state)
{
  char text[numfmt::maxNumberLength];
  double value = 123.456789;
  for(auto _ : state)
  {
    benchmark::DoNotOptimize(numfmt::formatReal(text, value, 3));
    value += 0.001;
  }
}
BENCHMARK(BM_FormatReal);

// The ring copy that every delivered line costs in the agent.
static void BM_LogRingWriteLine(benchmark::State& state)
{
  LogRing ring;
  const char line[] = "[SelfLocator] pose x=1.234 y=-0.500 rot=0.785 particles=100\n";
  for(auto _ : state)
    ring.write(line, sizeof(line) - 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sizeof(line) - 1));
}
BENCHMARK(BM_LogRingWriteLine);
