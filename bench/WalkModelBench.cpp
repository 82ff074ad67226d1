// One update of the model-based walk's step planning as the framework runs it,
// against stand-in inputs whose walk state follows the model exactly: a
// typical walk (a reference gait of 0.2 s steps at about 0.1 m/s, every foot
// placement reachable; measured while stepping) and a pathological one (no
// placement ever reachable and reference velocities of 50 m/s, so the start
// never ends and every search runs to its end or its cap). Reports the heap
// allocations per update after warm-up.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "modules/walk/WalkPrediction.h"
#include "modules/walk/WalkStepPlanning.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "support/ModuleHarness.h"
#include "support/WalkFeeds.h"

namespace
{
void runStepPlanning(benchmark::State& benchmarkState, bool pathological)
{
  testsupport::ModuleHarness::captureOutput([&] {
    walktest::WalkHarness harness(
      walktest::Fed<FrameInfo, GroundContactState, FallState, TorsoAngles, MotionSelection, WalkStatePercept,
                    CurrentWalkState, WalkModelRep, WalkRefTrajectory, WalkStepRange, MotionRequest, FKModel>(),
      {"WalkStepPlanning CurrentWalkAction"});
    WalkState& W = harness.fed<CurrentWalkState>().walkState();
    W.feet[0].translation = Vector3<>(0., 0.05, -0.23);
    W.feet[1].translation = Vector3<>(0., -0.05, -0.23);
    W.comVelocity = Vector2<>(0.1, 0.05);
    WalkRefTrajectory& ref = harness.fed<WalkRefTrajectory>();
    ref.stepTime = 0.2;
    ref.footPoses[0] = Pose2D(0., 0.05, 0.1);
    ref.footPoses[1] = Pose2D(0., 0.05, -0.1);
    ref.states[0].comVelocity = Vector2<>(0.1, 0.1);
    ref.states[1].comVelocity = Vector2<>(0.1, -0.1);
    if(pathological)
    {
      harness.reachability.everything = false;
      harness.reachability.maxX = -1.;
      ref.states[0].comVelocity = Vector2<>(50., 50.);
      ref.states[1].comVelocity = Vector2<>(-50., -50.);
    }
    if(!harness.init())
    {
      benchmarkState.SkipWithError("step planning could not be set up");
      return;
    }
    harness.runCycles(1);
    WalkStepPlanning& planning = *harness.module<WalkStepPlanning>();
    CurrentWalkAction& output = *harness.get<CurrentWalkAction>();
    FrameInfo& frame = *harness.get<FrameInfo>();
    CurrentWalkState& state = *harness.get<CurrentWalkState>();
    state.time = 10.;
    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      frame.timeMs = 10000 + 20 * cycleCount;
      planning.update(output);
      // The walk follows the model exactly: the state is the model's prediction one cycle on.
      WalkState next = predictWalkState(output.walkAction, state.walkState(), harness.model.parameters, 0.02);
      next.time = state.time + 0.02;
      state.walkState() = next;
    };
    for(int i = 0; i < 200; ++i) // past the half second of standing after the start
      cycle();
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(output.walkAction.duration);
    });
  });
}
} // namespace

static void BM_WalkStepPlanningTypical(benchmark::State& state)
{
  runStepPlanning(state, false);
}
BENCHMARK(BM_WalkStepPlanningTypical)->Unit(benchmark::kMicrosecond);

static void BM_WalkStepPlanningPathological(benchmark::State& state)
{
  runStepPlanning(state, true);
}
BENCHMARK(BM_WalkStepPlanningPathological)->Unit(benchmark::kMicrosecond);
