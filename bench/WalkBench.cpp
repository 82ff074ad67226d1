// One cycle of the pendulum walking engine as the framework runs it (inputs to
// millimetres, the request, the measured, expected and target stances, joint
// generation with its centre-of-mass fit and leg solves, the output), standing
// and walking (pendulum players with the observer, step planning, in-walk
// kicks, odometry), joint generation alone and the playback of a kick
// description. The measured joints follow the output (standing with a small
// sway, so that the fit has work to do every cycle). Reports the heap
// allocations per cycle after warm-up (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchSupport.h"
#include "modules/body/RobotModelProvider.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/representations/MotionId.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"

#include <string>

namespace
{
const char* const configuration = "[main]\n"
                                  "RobotModelProvider FKModel\n"
                                  "QuenmarWalkingEngine WalkingEngineOutput\n"
                                  "QuenmarWalkingEngine WalkingEngineStandOutput\n";

// Everything the walking engine reads that has no module of its own here.
void feedInputs(testsupport::ModuleHarness& harness)
{
  PlayerInfo& playerInfo = harness.set<PlayerInfo>();
  playerInfo.isValid = true;
  playerInfo.unum = 2;
  harness.setDefaults<FrameInfo, FallState, HeadMotionRequest, TorsoPose, JointData>();
  harness.set<TorsoAngles>().calibrated = true;
  RobotDimensions& d = harness.set<RobotDimensions>();
  // The simulated robot (mm).
  d.hipOffsetZ = 115.;
  d.lengthBetweenLegs = 110.f;
  d.upperLegLength = 120.f;
  d.lowerLegLength = 100.f;
  d.heightLeg5Joint = 50.f;
  JointCalibration& calibration = harness.set<JointCalibration>();
  for(int i = 0; i < 22; ++i)
  {
    calibration.joints[i] = JointCalibration::Joint{-2.f, 2.f, 0.f, 1.f};
    calibration.minAngles[i] = -2.;
    calibration.maxAngles[i] = 2.;
  }
  harness.set<MotionRequest>().motion = MotionId::WALK;
  harness.set<MotionSelection>().ratios[MotionId::WALK] = 1.f;
  harness.set<GroundContactState>().contact = true;
}

std::string shippedKick(const char* name)
{
  return testsupport::shippedFile(std::string("Kicks/") + name);
}

// Runs `body(cycle)` once per benchmark iteration after 100 warm-up cycles.
// Walking: the body follows the engine exactly (no sway), which the engine
// is told (no bias of the measured centre of mass, no torso roll: the bench's
// torso stays upright), it walks forward and kicks now and then; the warm-up
// lasts until it steps.
template <class Body> void runWalkBenchmark(benchmark::State& benchmarkState, Body body, bool walking = false)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(configuration);
    feedInputs(harness);
    harness.writeFile("config/QuenmarWalkingEngine.cfg", walking ? "measuredComBiasX=0\n" : "measuredComBiasX=10\n");
    for(const char* kick : {"walkkick1.cfg", "walkkick3.cfg"})
      harness.writeFile(std::string("Kicks/") + kick, shippedKick(kick));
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
    WalkRequest& walkRequest = harness.get<MotionRequest>()->complexWalkRequest;
    if(walking)
    {
      QuenmarWalkingEngine::Parameters parameters = engine.getParameters();
      parameters.walkComBodyRotation = 0.f;
      engine.setParameters(parameters);
      walkRequest.speed = Pose2D(0.2, 100., 0.);
    }

    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      frameInfo.timeMs = 1000 + 10 * cycleCount;
      head.pan = 0.5 * std::sin(0.01 * cycleCount);
      jointData.joints = output.joints;
      if(walking)
        walkRequest.kickType = cycleCount % 400 < 100 ? 1 + (cycleCount / 400) % 4 : 0;
      else
      {
        // The body follows the request, swaying a little forward and back.
        jointData.joints[14].angle += 0.02f * static_cast<float>(std::sin(0.05 * cycleCount));
        jointData.joints[20].angle = jointData.joints[14].angle;
      }
      fkProvider.update(fkModel);
      body(engine, output);
    };
    for(int i = 0; i < 100 || (walking && i < 1000 && engine.motionType() != QuenmarWalkingEngine::MotionType::stepping); ++i)
      cycle();
    if(walking && engine.motionType() != QuenmarWalkingEngine::MotionType::stepping)
    {
      benchmarkState.SkipWithError("the walking engine did not start walking");
      return;
    }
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

static void BM_WalkingEngineWalkingCycle(benchmark::State& benchmarkState)
{
  runWalkBenchmark(
      benchmarkState, [](QuenmarWalkingEngine& engine, WalkingEngineOutput& output) { engine.update(output); }, true);
}
BENCHMARK(BM_WalkingEngineWalkingCycle)->Unit(benchmark::kMicrosecond);

static void BM_WalkingEngineJointGeneration(benchmark::State& benchmarkState)
{
  runWalkBenchmark(benchmarkState, [](QuenmarWalkingEngine& engine, WalkingEngineOutput&) {
    engine.stanceMonitor().forceErrorX(0.);
    engine.updateJointAngles();
  });
}
BENCHMARK(BM_WalkingEngineJointGeneration)->Unit(benchmark::kMicrosecond);

// The 16 tracks of the shipped strong kick per cycle, restarted when it ends.
static void BM_WalkKickPlayback(benchmark::State& benchmarkState)
{
  WalkingEngineKick kick;
  const std::string text = shippedKick("walkkick3.cfg");
  if(!kick.parseDescription("walkkick3.cfg", text.c_str()))
  {
    benchmarkState.SkipWithError("the kick description could not be read");
    return;
  }
  kick.setFormulaParameters(Vector2<>(150., 50.), Vector2<>(3000., 0.));
  kick.startPlayback();
  float sum = 0.f;
  benchsupport::countAllocations(benchmarkState, [&] {
    if(!kick.advanceTime(0.01f))
      kick.startPlayback();
    for(int track = 0; track < WalkingEngineKick::numOfTracks; ++track)
      sum += kick.getValue(track, 0.f);
    benchmark::DoNotOptimize(sum);
  });
}
BENCHMARK(BM_WalkKickPlayback);
