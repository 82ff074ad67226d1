#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "BenchSupport.h"
#include "framework/Config.h"
#include "framework/DebugRegistry.h"

// Counts every allocation of the benchmark program, so that a benchmark of the
// per-cycle path can prove it allocates nothing. This is the program's only
// replacement of the global operator new; other benchmarks may read the counter
// through benchAllocationCount().
namespace
{
std::atomic<std::size_t> allocationCount{0};
}

std::size_t benchAllocationCount()
{
  return allocationCount.load(std::memory_order_relaxed);
}

// Kept out of line: inlined into its callers, the compiler would pair the
// malloc and free inside them and warn about mismatched new and delete.
[[gnu::noinline]] void* operator new(std::size_t size)
{
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if(void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
  std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}

namespace
{
// The value comes from a command-line override, so the configuration never
// becomes dirty and writes no file wherever the benchmark runs.
Config& benchConfig()
{
  static Config* config = [] {
    addConfigOverride("ConfigBench", "speed", "0.5");
    return new Config("ConfigBench");
  }();
  return *config;
}

void reportAllocations(benchmark::State& state, std::size_t before)
{
  const std::size_t allocations = benchAllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if(allocations != 0)
    state.SkipWithError("the read allocated memory");
}

// What a module does every cycle: read a bound handle. A pointer read and the
// check that no debug client watches or sets the value.
void BM_ConfigBoundRead(benchmark::State& state)
{
  Config& config = benchConfig();
  ConfigValue<double> speed = config.bindDouble("speed", 1.0);
  speed.get(); // the second get registers the debug value
  double sum = 0.0;
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
  {
    sum += speed;
    benchmark::DoNotOptimize(sum);
  }
  reportAllocations(state, before);
  if(sum != 0.5 * static_cast<double>(state.iterations()))
    state.SkipWithError("unexpected value");
}
BENCHMARK(BM_ConfigBoundRead);

// The by-key getter after the first call: one lookup with the caller's C string.
void BM_ConfigGetDoubleByKey(benchmark::State& state)
{
  Config& config = benchConfig();
  config.getDouble("speed", 1.0);
  config.getDouble("speed", 1.0);
  double sum = 0.0;
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
  {
    sum += config.getDouble("speed", 1.0);
    benchmark::DoNotOptimize(sum);
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_ConfigGetDoubleByKey);

// Asking for a switch or a value while nobody debugs: one hash lookup each.
void BM_DebugRegistryIdle(benchmark::State& state)
{
  const char* request = "module:ConfigBench:drawSomething";
  const char* key = "module:ConfigBench:someValue";
  getDebugRequest(request);
  getDebugModify(key);
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
  {
    benchmark::DoNotOptimize(getDebugRequest(request));
    benchmark::DoNotOptimize(getDebugModify(key));
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_DebugRegistryIdle);
} // namespace
