// Keyframe special actions: one cycle of the player while a shipped kick plays
// over and over (interpolation, keyframe transitions, restarts), and one cycle
// of the built-in stand-up's speed control. Reports the heap allocations per
// cycle, which must be zero.

#include "BenchSupport.h"
#include "modules/motion/SpecialActions.h"
#include "modules/motion/SpecialMotions.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

// A stub provides the inputs through empty updates, so whatever a benchmark writes into FrameInfo,
// PlayerInfo or MotionRequest stays in place from cycle to cycle. Both benchmarks build a harness
// from a module list, give up if init fails, set the request, warm the module up and then call its
// update directly in the measured loop, without the framework's cycle around it. The module and
// its output live on from warm-up into measurement, so the loop measures a motion already in
// progress.
MODULE(BenchKeyframeInputs)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(MotionRequest)
  PROVIDES(JointData)
  PROVIDES(FallState)
END_MODULE

class BenchKeyframeInputs : public BenchKeyframeInputsBase
{
public:
  void update(FrameInfo&) override {}
  void update(PlayerInfo&) override {}
  void update(MotionRequest&) override {}
  void update(JointData&) override {}
  void update(FallState&) override {}
};
MAKE_MODULE(BenchKeyframeInputs)

static void BM_SpecialActionsCycle(benchmark::State& state)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/actions/kick_right.act");
  std::ostringstream kick;
  // An unreadable file leaves this text empty rather than stopping here; the check of
  // output.active after warm-up is what notices that no kick plays.
  kick << file.rdbuf();
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\nBenchKeyframeInputs FrameInfo\nBenchKeyframeInputs PlayerInfo\n"
                                       "BenchKeyframeInputs MotionRequest\nSpecialActions SpecialActionsOutput\n");
    harness.writeFile("actions/kick_right.act", kick.str());
    if(!harness.init())
    {
      // The return below leaves only the lambda, so the skip has to be recorded on the state
      // first.
      state.SkipWithError("the special actions could not be set up");
      return;
    }
    harness.get<PlayerInfo>()->isValid = true;
    harness.get<MotionRequest>()->motion = MotionId::KICK_RIGHT;
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    SpecialActions& module = *harness.module<SpecialActions>();
    SpecialActionsOutput& output = *harness.get<SpecialActionsOutput>();
    auto cycle = [&] {
      // The stub never advances the clock, so each cycle moves it on by 20 ms; the 500 warm-up
      // cycles therefore cover 10 s of playing time.
      frameInfo.timeMs += 20;
      module.update(output);
    };
    for(int i = 0; i < 500; ++i) // every keyframe and a restart once
      cycle();
    if(!output.active)
    {
      state.SkipWithError("the kick did not play");
      return;
    }
    benchsupport::requireNoAllocations(
      state,
      [&] {
        cycle();
        benchmark::DoNotOptimize(output.joints);
      },
      "a cycle allocated", "allocations/cycle");
  });
}
BENCHMARK(BM_SpecialActionsCycle);

static void BM_SpecialMotionsCycle(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\nBenchKeyframeInputs JointData\nBenchKeyframeInputs FallState\n"
                                       "BenchKeyframeInputs MotionRequest\nSpecialMotions SpecialMotionsOutput\n");
    if(!harness.init())
    {
      state.SkipWithError("the built-in stand-up could not be set up");
      return;
    }
    harness.runCycles(1); // init builds the keyframes
    MotionRequest& request = *harness.get<MotionRequest>();
    request.motion = MotionId::SPECIAL_ACTION;
    request.specialActionRequest = 2;
    SpecialMotions& module = *harness.module<SpecialMotions>();
    SpecialMotionsOutput& output = *harness.get<SpecialMotionsOutput>();
    // The request must be in place before these cycles, so that they warm up the requested motion
    // and not an idle module.
    for(int i = 0; i < 10; ++i)
      module.update(output);
    benchsupport::requireNoAllocations(
      state,
      [&] {
        module.update(output); // the measured joints never move: every keyframe runs its 76 cycles
        benchmark::DoNotOptimize(output.joints);
      },
      "a cycle allocated", "allocations/cycle");
  });
}
BENCHMARK(BM_SpecialMotionsCycle);
