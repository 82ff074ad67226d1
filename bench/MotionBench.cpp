// One cycle of motion control as the framework runs it: selection, the dead
// motion, the speed kick, head motion control and the combinator, with the
// request switching between walking and a special action so that several
// slots are blended and the head keeps moving. Reports the heap allocations
// per cycle after warm-up (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/motion/DeadMotion.h"
#include "modules/motion/HeadMotionControl.h"
#include "modules/motion/KickMotion.h"
#include "modules/motion/MotionCombinator.h"
#include "modules/motion/MotionSelector.h"
#include "support/ModuleHarness.h"

// Everything motion control reads that has no module of its own here.
MODULE(BenchMotionInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(MotionRequest)
  PROVIDES(HeadMotionRequest)
  PROVIDES(SpecialActionsOutput)
  PROVIDES(WalkingEngineOutput)
END_MODULE

class BenchMotionInputs : public BenchMotionInputsBase
{
public:
  // The input updates are empty on purpose: they leave each representation as it is, so the values
  // the benchmark writes into frame info, motion request and head request are not overwritten.
  void update(FrameInfo&) override {}
  void update(JointData&) override {}
  void update(MotionRequest&) override {}
  void update(HeadMotionRequest&) override {}
  void update(SpecialActionsOutput&) override {}
  void update(WalkingEngineOutput&) override {}
};
MAKE_MODULE(BenchMotionInputs)

static void BM_MotionCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    // Each line after the section name pairs a module with one representation it provides. The
    // names must match the types fetched below, because those pointers are dereferenced without a
    // check.
    testsupport::ModuleHarness harness("[main]\n"
                                       "BenchMotionInputs FrameInfo\nBenchMotionInputs JointData\n"
                                       "BenchMotionInputs MotionRequest\nBenchMotionInputs HeadMotionRequest\n"
                                       "BenchMotionInputs SpecialActionsOutput\n"
                                       "BenchMotionInputs WalkingEngineOutput\n"
                                       "MotionSelector MotionSelection\nDeadMotion DeadMotionOutput\n"
                                       "KickMotion KickMotionOutput\nHeadMotionControl HeadJointRequest\n"
                                       "MotionCombinator JointRequest\n");
    if(!harness.init())
    {
      benchmarkState.SkipWithError("motion control could not be set up");
      // Leaves only the lambda, which is enough because nothing follows it in the benchmark
      // function.
      return;
    }
    harness.runCycles(1);
    MotionSelector& selector = *harness.module<MotionSelector>();
    DeadMotion& deadMotion = *harness.module<DeadMotion>();
    KickMotion& kickMotion = *harness.module<KickMotion>();
    HeadMotionControl& headMotionControl = *harness.module<HeadMotionControl>();
    MotionCombinator& combinator = *harness.module<MotionCombinator>();
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    MotionRequest& request = *harness.get<MotionRequest>();
    HeadMotionRequest& head = *harness.get<HeadMotionRequest>();
    MotionSelection& selection = *harness.get<MotionSelection>();
    DeadMotionOutput& dead = *harness.get<DeadMotionOutput>();
    KickMotionOutput& kick = *harness.get<KickMotionOutput>();
    HeadJointRequest& headJoints = *harness.get<HeadJointRequest>();
    JointRequest& jointRequest = *harness.get<JointRequest>();

    int cycleCount = 0;
    // Calls the updates directly instead of through the harness, so the framework's own work per
    // step is not measured. The order is therefore kept by hand: the inputs are set first, then
    // the selection is made, and the joint request comes last.
    auto cycle = [&] {
      ++cycleCount;
      frameInfo.timeMs = 1000 + 20 * cycleCount;
      // Switches every 40 cycles, which is 800 ms of frame time: cycles 1 to 39 walk, 40 to 79
      // request the special action, 80 walks again.
      request.motion = (cycleCount / 40) % 2 == 0 ? MotionId::WALK : MotionId::SPECIAL_ACTION;
      // Changes sides every 200 cycles, so the pan target is 0.8 up to cycle 199 and -0.8 from 200
      // to 399.
      head.pan = (cycleCount / 200) % 2 == 0 ? 0.8 : -0.8;
      selector.update(selection);
      deadMotion.update(dead);
      kickMotion.update(kick);
      headMotionControl.update(headJoints);
      combinator.update(jointRequest);
    };
    // The warm-up passes the motion switches at cycles 40 and 80. The counter runs on, so
    // measuring starts at cycle 101.
    for(int i = 0; i < 100; ++i)
      cycle();
    // The count is only reported here; its return value is not used to fail the benchmark.
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(jointRequest.joints[2].angle);
    });
  });
}
BENCHMARK(BM_MotionCycle);
