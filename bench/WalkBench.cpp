// One cycle of the pendulum walking engine as the framework runs it (inputs to
// millimetres, the request, the measured, expected and target stances, joint
// generation with its centre-of-mass fit and leg solves, the output), and
// joint generation alone. The measured joints follow the output with a small
// sway, so that the fit has work to do every cycle. Reports the heap
// allocations per cycle after warm-up (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/body/RobotModelProvider.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/representations/MotionId.h"
#include "support/ModuleHarness.h"

// Everything the walking engine reads that has no module of its own here.
MODULE(BenchWalkInputs)
  PROVIDES(PlayerInfo)
  PROVIDES(FrameInfo)
  PROVIDES(FallState)
  PROVIDES(HeadMotionRequest)
  PROVIDES(TorsoPose)
  PROVIDES(JointData)
  PROVIDES(TorsoAngles)
  PROVIDES(RobotDimensions)
  PROVIDES(JointCalibration)
  PROVIDES(MotionRequest)
  PROVIDES(MotionSelection)
  PROVIDES(GroundContactState)
END_MODULE

class BenchWalkInputs : public BenchWalkInputsBase
{
public:
  void update(PlayerInfo& playerInfo) override
  {
    playerInfo.isValid = true;
    playerInfo.unum = 2;
  }
  void update(FrameInfo&) override {}
  void update(FallState&) override {}
  void update(HeadMotionRequest&) override {}
  void update(TorsoPose&) override {}
  void update(JointData&) override {}
  void update(TorsoAngles& torsoAngles) override { torsoAngles.calibrated = true; }
  void update(RobotDimensions& d) override
  {
    // The simulated robot (mm).
    d.hipOffsetZ = 115.;
    d.lengthBetweenLegs = 110.f;
    d.upperLegLength = 120.f;
    d.lowerLegLength = 100.f;
    d.heightLeg5Joint = 50.f;
  }
  void update(JointCalibration& calibration) override
  {
    for(int i = 0; i < 22; ++i)
    {
      calibration.joints[i] = JointCalibration::Joint{-2.f, 2.f, 0.f, 1.f};
      calibration.minAngles[i] = -2.;
      calibration.maxAngles[i] = 2.;
    }
  }
  void update(MotionRequest& motionRequest) override { motionRequest.motion = MotionId::WALK; }
  void update(MotionSelection& motionSelection) override { motionSelection.ratios[MotionId::WALK] = 1.f; }
  void update(GroundContactState& groundContactState) override { groundContactState.contact = true; }
};
MAKE_MODULE(BenchWalkInputs)

namespace
{
const char* const configuration = "[main]\n"
                                  "BenchWalkInputs PlayerInfo\nBenchWalkInputs FrameInfo\nBenchWalkInputs FallState\n"
                                  "BenchWalkInputs HeadMotionRequest\nBenchWalkInputs TorsoPose\n"
                                  "BenchWalkInputs JointData\nBenchWalkInputs TorsoAngles\n"
                                  "BenchWalkInputs RobotDimensions\nBenchWalkInputs JointCalibration\n"
                                  "BenchWalkInputs MotionRequest\nBenchWalkInputs MotionSelection\n"
                                  "BenchWalkInputs GroundContactState\n"
                                  "RobotModelProvider FKModel\n"
                                  "QuenmarWalkingEngine WalkingEngineOutput\n"
                                  "QuenmarWalkingEngine WalkingEngineStandOutput\n";

// Runs `body(cycle)` once per benchmark iteration after 100 warm-up cycles.
template <class Body> void runWalkBenchmark(benchmark::State& benchmarkState, Body body)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(configuration);
    if(!harness.init())
    {
      benchmarkState.SkipWithError("the walking engine could not be set up");
      return;
    }
    harness.runCycles(1);
    QuenmarWalkingEngine& engine = *harness.module<QuenmarWalkingEngine>();
    RobotModelProvider& fkProvider = *harness.module<RobotModelProvider>();
    FKModel& fkModel = *harness.get<FKModel>();
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    JointData& jointData = *harness.get<JointData>();
    HeadMotionRequest& head = *harness.get<HeadMotionRequest>();
    WalkingEngineOutput& output = *harness.get<WalkingEngineOutput>();

    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      frameInfo.timeMs = 1000 + 10 * cycleCount;
      head.pan = 0.5 * std::sin(0.01 * cycleCount);
      // The body follows the request, swaying a little forward and back.
      jointData.joints = output.joints;
      jointData.joints[14].angle += 0.02f * static_cast<float>(std::sin(0.05 * cycleCount));
      jointData.joints[20].angle = jointData.joints[14].angle;
      fkProvider.update(fkModel);
      body(engine, output);
    };
    for(int i = 0; i < 100; ++i)
      cycle();
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(output.joints[13].angle);
    });
  });
}
} // namespace

static void BM_WalkingEngineCycle(benchmark::State& benchmarkState)
{
  runWalkBenchmark(benchmarkState,
                   [](QuenmarWalkingEngine& engine, WalkingEngineOutput& output) { engine.update(output); });
}
BENCHMARK(BM_WalkingEngineCycle)->Unit(benchmark::kMicrosecond);

static void BM_WalkingEngineJointGeneration(benchmark::State& benchmarkState)
{
  runWalkBenchmark(benchmarkState, [](QuenmarWalkingEngine& engine, WalkingEngineOutput&) {
    engine.errorLeft.x = engine.errorRight.x = 0.;
    engine.updateJointAngles();
  });
}
BENCHMARK(BM_WalkingEngineJointGeneration)->Unit(benchmark::kMicrosecond);
