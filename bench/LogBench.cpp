#include "BenchSupport.h"
#include "framework/FastOutStream.h"
#include "framework/Log.h"
#include "framework/LogRing.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

// One typical module log line with a few numbers. Without a LogProcess the
// finished line is dropped, so this is the cost of formatting and the hand-over.
static void BM_LogLineWithNumbers(benchmark::State& state)
{
  Log log("SelfLocator");
  double x = 1.2345, y = -0.5;
  int particles = 100;
  benchsupport::requireNoAllocations(
    state,
    [&] {
      log << "pose x=" << x << " y=" << y << " rot=" << 0.785398 << " particles=" << particles << std::endl;
      x += 0.001;
      ++particles;
    },
    "writing a log line allocated");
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
