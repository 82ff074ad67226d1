#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "framework/Process.h"
#include "framework/StopWatch.h"
#include "support/ModuleHarness.h"

// The cost the framework adds to every step of a cycle: the plugin hooks
// (the debug plugin's stop watch), the step's log line, and for update steps
// the mutex, the debug lookup and the counters. The modules do nothing.

namespace
{
#define BENCH_NOOP_MODULE(N) \
  MODULE(BenchNoop##N) \
  END_MODULE \
  class BenchNoop##N : public BenchNoop##N##Base \
  { \
  }; \
  MAKE_MODULE(BenchNoop##N)

#define BENCH_NOOP_MODULES_10(D) \
  BENCH_NOOP_MODULE(D##0) BENCH_NOOP_MODULE(D##1) BENCH_NOOP_MODULE(D##2) BENCH_NOOP_MODULE(D##3) \
  BENCH_NOOP_MODULE(D##4) BENCH_NOOP_MODULE(D##5) BENCH_NOOP_MODULE(D##6) BENCH_NOOP_MODULE(D##7) \
  BENCH_NOOP_MODULE(D##8) BENCH_NOOP_MODULE(D##9)

BENCH_NOOP_MODULES_10(0)
BENCH_NOOP_MODULES_10(1)
BENCH_NOOP_MODULES_10(2)
BENCH_NOOP_MODULES_10(3)
BENCH_NOOP_MODULES_10(4)

// A chain: each module requires its predecessor's representation and provides its own.
REPRESENTATION(BenchLink0, (int, value, 0))
END_REPRESENTATION

MODULE(BenchChain0)
  PROVIDES(BenchLink0)
END_MODULE
class BenchChain0 : public BenchChain0Base
{
public:
  void update(BenchLink0& link) override { ++link.value; }
};
MAKE_MODULE(BenchChain0)

#define BENCH_CHAIN_MODULE(P, N) \
  REPRESENTATION(BenchLink##N, (int, value, 0)) \
  END_REPRESENTATION \
  MODULE(BenchChain##N) \
    REQUIRES(BenchLink##P) \
    PROVIDES(BenchLink##N) \
  END_MODULE \
  class BenchChain##N : public BenchChain##N##Base \
  { \
  public: \
    void update(BenchLink##N& link) override { link.value = getBenchLink##P()->value; } \
  }; \
  MAKE_MODULE(BenchChain##N)

BENCH_CHAIN_MODULE(0, 1) BENCH_CHAIN_MODULE(1, 2) BENCH_CHAIN_MODULE(2, 3) BENCH_CHAIN_MODULE(3, 4)
BENCH_CHAIN_MODULE(4, 5) BENCH_CHAIN_MODULE(5, 6) BENCH_CHAIN_MODULE(6, 7) BENCH_CHAIN_MODULE(7, 8)
BENCH_CHAIN_MODULE(8, 9) BENCH_CHAIN_MODULE(9, 10) BENCH_CHAIN_MODULE(10, 11) BENCH_CHAIN_MODULE(11, 12)
BENCH_CHAIN_MODULE(12, 13) BENCH_CHAIN_MODULE(13, 14) BENCH_CHAIN_MODULE(14, 15) BENCH_CHAIN_MODULE(15, 16)
BENCH_CHAIN_MODULE(16, 17) BENCH_CHAIN_MODULE(17, 18) BENCH_CHAIN_MODULE(18, 19) BENCH_CHAIN_MODULE(19, 20)
BENCH_CHAIN_MODULE(20, 21) BENCH_CHAIN_MODULE(21, 22) BENCH_CHAIN_MODULE(22, 23) BENCH_CHAIN_MODULE(23, 24)
BENCH_CHAIN_MODULE(24, 25) BENCH_CHAIN_MODULE(25, 26) BENCH_CHAIN_MODULE(26, 27) BENCH_CHAIN_MODULE(27, 28)
BENCH_CHAIN_MODULE(28, 29) BENCH_CHAIN_MODULE(29, 30) BENCH_CHAIN_MODULE(30, 31) BENCH_CHAIN_MODULE(31, 32)
BENCH_CHAIN_MODULE(32, 33) BENCH_CHAIN_MODULE(33, 34) BENCH_CHAIN_MODULE(34, 35) BENCH_CHAIN_MODULE(35, 36)
BENCH_CHAIN_MODULE(36, 37) BENCH_CHAIN_MODULE(37, 38) BENCH_CHAIN_MODULE(38, 39) BENCH_CHAIN_MODULE(39, 40)
BENCH_CHAIN_MODULE(40, 41) BENCH_CHAIN_MODULE(41, 42) BENCH_CHAIN_MODULE(42, 43) BENCH_CHAIN_MODULE(43, 44)
BENCH_CHAIN_MODULE(44, 45) BENCH_CHAIN_MODULE(45, 46) BENCH_CHAIN_MODULE(46, 47) BENCH_CHAIN_MODULE(47, 48)
BENCH_CHAIN_MODULE(48, 49)

std::string noopConfiguration()
{
  std::string text = "[bench]\n";
  for(int i = 0; i < 50; ++i)
    text += std::string("BenchNoop") + (i < 10 ? "0" : "") + std::to_string(i) + "\n";
  return text;
}

std::string chainConfiguration()
{
  // Listed backwards, so that the sort has to work for its order.
  std::string text = "[bench]\n";
  for(int i = 49; i >= 0; --i)
    text += "BenchChain" + std::to_string(i) + " BenchLink" + std::to_string(i) + "\n";
  return text;
}

void runCycles(benchmark::State& state, const std::string& configuration)
{
  using testsupport::ModuleHarness;
  ModuleHarness harness(configuration);
  // A log process without echo: every step line goes through LogProcess::write as in the agent.
  harness.enableLog(false);
  bool initialized = false;
  ModuleHarness::captureOutput([&] { initialized = harness.init(); });
  if(!initialized)
  {
    state.SkipWithError("the bench process could not be sorted");
    return;
  }
  if(!benchsupport::allocationCounterWorks())
  {
    state.SkipWithError("allocation counter inactive");
    return;
  }
  Process* process = harness.process();
  const std::size_t steps = process->getExecutionOrder().size();
  // The first cycle creates the step watches and builds the step names; the
  // first report of each step (one per cycle) registers its debug key.
  for(std::size_t i = 0; i <= steps; ++i)
    process->runCycle();

  const std::size_t allocations =
    benchsupport::countAllocations(state, [&] { process->runCycle(); }, "allocations_per_cycle");

  state.counters["steps"] = static_cast<double>(steps);
  state.counters["step_time"] = benchmark::Counter(static_cast<double>(steps),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  if(allocations != 0)
    state.SkipWithError("a cycle allocated after warm-up");
}
} // namespace

// 50 execute steps.
static void BM_ProcessCycle50NoopModules(benchmark::State& state)
{
  runCycles(state, noopConfiguration());
}
BENCHMARK(BM_ProcessCycle50NoopModules);

// 50 execute steps and 50 update steps.
static void BM_ProcessCycle50ChainedProviders(benchmark::State& state)
{
  runCycles(state, chainConfiguration());
}
BENCHMARK(BM_ProcessCycle50ChainedProviders);

// What the debug plugin adds to every step: a start and a stop, each reading
// the wall clock and the thread's CPU clock (the latter is a system call).
static void BM_StopWatchStartStop(benchmark::State& state)
{
  StopWatch watch;
  for(auto _ : state)
  {
    watch.start();
    watch.stop();
    benchmark::DoNotOptimize(&watch);
  }
}
BENCHMARK(BM_StopWatchStartStop);
