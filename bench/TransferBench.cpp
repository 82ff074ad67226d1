#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "framework/DebugInterface.h"
#include "framework/Module.h"
#include "framework/Process.h"
#include "modules/motion/representations/JointRequest.h"
#include "support/ModuleHarness.h"

// What the copy of a representation from another process costs a cycle of
// the destination (lock, binary image out and back in, the step's framework
// overhead), and what the debug server costs a cycle while nobody debugs.

namespace
{
// A list and a text: the copy must reuse their storage rather than allocate.
REPRESENTATION(TransferBenchPercept,
  (int, count, 0),
  (std::string, source, "TransferBenchSource"),
  (std::vector<float>, distances))
END_REPRESENTATION

MODULE(TransferBenchSource)
  PROVIDES(JointRequest)
  PROVIDES(TransferBenchPercept)
END_MODULE
class TransferBenchSource : public TransferBenchSourceBase
{
public:
  void update(JointRequest& jointRequest) override { jointRequest.joints[0].angle += 0.01f; }
  void update(TransferBenchPercept& percept) override
  {
    ++percept.count;
    percept.distances.assign(40, 1.5f);
  }
};
MAKE_MODULE(TransferBenchSource)

void transferCycles(benchmark::State& state, const std::string& representation)
{
  using testsupport::ModuleHarness;
  ModuleHarness harness("[cognition]\nTransferBenchSource " + representation + "\n[motion]\ncognition " +
                        representation + "\n");
  harness.enableLog(false);
  bool initialized = false;
  ModuleHarness::captureOutput([&] { initialized = harness.init(); });
  if(!initialized || !benchsupport::allocationCounterWorks())
  {
    state.SkipWithError("set-up failed or allocation counter inactive");
    return;
  }
  Process* source = harness.process("cognition");
  Process* destination = harness.process("motion");
  // Warm-up: step watches, step names, debug keys, buffer sizes.
  for(int i = 0; i < 4; ++i)
  {
    source->runCycle();
    destination->runCycle();
  }
  if(benchsupport::countAllocations(state, [&] { destination->runCycle(); }, "allocations_per_cycle") != 0)
    state.SkipWithError("a copy allocated after warm-up");
}
} // namespace

// One cycle of a destination process whose only step copies JointRequest
// (26 joint entries) from another process.
static void BM_TransferCycleJointRequest(benchmark::State& state)
{
  transferCycles(state, "JointRequest");
}
BENCHMARK(BM_TransferCycleJointRequest);

// The same with a representation holding a text and a list of 40 reals.
static void BM_TransferCycleListAndText(benchmark::State& state)
{
  transferCycles(state, "TransferBenchPercept");
}
BENCHMARK(BM_TransferCycleListAndText);

// One poll of the debug server with one connected client that sends nothing:
// the per-cycle cost of DebugModule while nobody debugs.
static void BM_DebugServerIdlePoll(benchmark::State& state)
{
  DebugInterface server("127.0.0.1", 0);
  server.poll();
  if(server.getPort() == 0 || !benchsupport::allocationCounterWorks())
  {
    state.SkipWithError("no debug server or allocation counter inactive");
    return;
  }
  net::TCPSocket client(net::Addr(0, 0u), net::Addr(server.getPort(), "127.0.0.1"));
  for(int i = 0; i < 100 && server.getClientCount() == 0; ++i)
    server.poll();
  for(int i = 0; i < 10; ++i)
    server.poll();
  if(benchsupport::countAllocations(state, [&] { server.poll(); }, "allocations_per_poll") != 0)
    state.SkipWithError("an idle poll allocated");
}
BENCHMARK(BM_DebugServerIdlePoll);
