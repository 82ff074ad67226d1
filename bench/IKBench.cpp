// The inverse kinematics on the per-cycle path: one analytic leg solve, the
// five refined passes of the keyframe kick, one cycle of the stand motion and
// of the keyframe kick, and the closed-form solver of the simulated leg with
// its limit choice. Reports heap allocations per iteration after warm-up
// (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "math/Common.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/Kick2.h"
#include "modules/motion/StandMotion.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"
#include "tools/QuenmarIK/QuenmarIK.h"
#include "tools/ikfast/simnao/SimNaoLeftLegIK.h"

namespace
{
// The simulated robot's stable crouch, arms down (deg: hip +30, knee -60, ankle +30).
JointValues benchCrouch()
{
  // Joints not assigned below keep whatever a newly made JointValues holds.
  JointValues joints;
  joints[2].angle = joints[6].angle = static_cast<float>(-pi_2);
  // 10 and 16 are the index offsets of the two legs, so the loop sets joints 12, 13, 14 and 18,
  // 19, 20. The three pitch angles add up to 30 - 60 + 30 = 0, which keeps each foot parallel to
  // the torso.
  for(int leg : {10, 16})
  {
    joints[leg + 2].angle = static_cast<float>(fromDegrees(30.));
    joints[leg + 3].angle = static_cast<float>(fromDegrees(-60.));
    joints[leg + 4].angle = static_cast<float>(fromDegrees(30.));
  }
  return joints;
}
} // namespace

// What the foot-pose motions read that has no module of its own here: a
// robot crouching still, in the middle of standing up, upright.
MODULE(BenchIKInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(MotionRequest)
  PROVIDES(MotionSelection)
  PROVIDES(SpecialActionsOutput)
  PROVIDES(TorsoPose)
  PROVIDES(TorsoAngles)
  PROVIDES(JointRequest)
END_MODULE

class BenchIKInputs : public BenchIKInputsBase
{
public:
  // An empty update leaves its representation as it stands, so what a benchmark writes directly
  // into FrameInfo or MotionRequest is not overwritten from here.
  void update(FrameInfo&) override {}
  void update(JointData& jointData) override { jointData.joints = benchCrouch(); }
  void update(MotionRequest&) override {}
  void update(MotionSelection&) override {}
  void update(SpecialActionsOutput& output) override
  {
    output.active = true;
    output.executedSpecialAction = SpecialActionId::STAND_UP_FRONT;
  }
  void update(TorsoPose&) override {}
  void update(TorsoAngles&) override {}
  // The request repeats the posture reported in JointData, so commanded and measured joints agree.
  void update(JointRequest& jointRequest) override { jointRequest.joints = benchCrouch(); }
};
MAKE_MODULE(BenchIKInputs)

namespace
{
// The motions with the real body model and configuration loader.
class FootMotionBench
{
public:
  // Each configuration line pairs a module with a representation it provides. The configuration
  // files are written first, then init runs, and one full cycle fills the representations before a
  // benchmark takes references to them.
  FootMotionBench()
      : harness("[main]\n"
                "BenchIKInputs FrameInfo\nBenchIKInputs JointData\nBenchIKInputs MotionRequest\n"
                "BenchIKInputs MotionSelection\nBenchIKInputs SpecialActionsOutput\n"
                "BenchIKInputs TorsoPose\nBenchIKInputs TorsoAngles\n"
                "MotionConfigLoader JointCalibration\nMotionConfigLoader RobotDimensions\n"
                "RobotModelProvider FKModel\n"
                "StandMotion StandMotionOutput\nKick2 Kick2Output\n"
                "BenchIKInputs JointRequest\n")
  {
    // Copies the two files from the source tree under the same relative names, so the body model
    // is built from the real dimensions and calibration.
    for(const char* name : {"config/RobotDimensions.cfg", "config/JointCalibration.cfg"})
    {
      std::ifstream file(std::string(testsupport::sourceDir()) + "/" + name);
      std::stringstream content;
      content << file.rdbuf();
      harness.writeFile(name, content.str());
    }
    // The stand motion never ends, so every measured cycle plays a step.
    harness.writeFile("config/StandMotion.cfg", "progressStep=0\n");
    ready = harness.init();
    if(ready)
      harness.runCycles(1);
  }

  testsupport::ModuleHarness harness;
  // Stays false when init fails. No cycle has run in that case, so each benchmark tests this
  // before it fetches modules or representations.
  bool ready = false;
};

// Call this after the timed loop, with a count taken just before it, so that setup is left out.
// The result is an average: 5 allocations over 1000 iterations give 0.005, so a value slightly
// above zero means rare allocations, not one per cycle.
void countAllocations(benchmark::State& state, std::size_t before)
{
  state.counters["allocs"] = static_cast<double>(benchAllocationCount() - before) / static_cast<double>(state.iterations());
}
} // namespace

static void BM_LegIK(benchmark::State& state)
{
  // The link lengths and the foot positions below must share one unit. The feet lie 190 and 200
  // below the origin, while a stretched leg measures 120 + 100 = 220, so the knees have to bend.
  RobotDimensions dimensions;
  dimensions.lengthBetweenLegs = 110.f;
  dimensions.upperLegLength = 120.f;
  dimensions.lowerLegLength = 100.f;
  const Pose3D left(RotationMatrix::fromRollPitchYaw(0.05, 0.1, 0.2), Vector3<>(10., 60., -190.));
  const Pose3D right(RotationMatrix::fromRollPitchYaw(-0.05, 0., -0.1), Vector3<>(-15., -50., -200.));
  JointValues joints;
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
  {
    // DoNotOptimize keeps the returned value alive and ClobberMemory makes the compiler treat
    // memory as read, so the solve cannot be removed as unused work.
    benchmark::DoNotOptimize(QuenmarIK::calcJointsForFootPoses(left, right, joints, dimensions, 0.5f));
    benchmark::ClobberMemory();
  }
  countAllocations(state, before);
}
BENCHMARK(BM_LegIK)->Unit(benchmark::kMicrosecond);

static void BM_LegIKFivePasses(benchmark::State& state)
{
  // The return statements inside this lambda leave only the lambda. That is enough here because
  // nothing follows the capture.
  testsupport::ModuleHarness::captureOutput([&] {
    FootMotionBench bench;
    if(!bench.ready)
    {
      state.SkipWithError("body model could not be set up");
      return;
    }
    const FKModel& fkModel = *bench.harness.get<FKModel>();
    RobotModel model;
    // The solver gets its own RobotModel, set up from the FKModel of the cycle that the
    // constructor ran.
    model.setupLike(fkModel);
    const Pose3D left(RotationMatrix::fromRollPitchYaw(0.05, 0., 0.), Vector3<>(-0.01, 0.02, -0.22));
    const Pose3D right(Vector3<>(0.03, -0.1, -0.18));
    // The joints start in the crouch and are not set back between iterations, so only the first
    // solve is certain to begin from that posture.
    JointValues joints = benchCrouch();
    const RobotDimensions& dimensions = *bench.harness.get<RobotDimensions>();
    const JointCalibration* calibration = bench.harness.get<JointCalibration>();
    const std::size_t before = benchAllocationCount();
    for(auto _ : state)
    {
      // The last argument is the number of passes, so one iteration covers all five.
      benchmark::DoNotOptimize(FootPoseIK::calcLegJoints(left, right, fkModel.centerOfMass, model, joints, dimensions,
                                                         calibration, 5));
      benchmark::ClobberMemory();
    }
    countAllocations(state, before);
  });
}
BENCHMARK(BM_LegIKFivePasses)->Unit(benchmark::kMicrosecond);

static void BM_StandMotionCycle(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    FootMotionBench bench;
    if(!bench.ready)
    {
      state.SkipWithError("stand motion could not be set up");
      return;
    }
    StandMotion& standMotion = *bench.harness.module<StandMotion>();
    StandMotionOutput& output = *bench.harness.get<StandMotionOutput>();
    // The motion may need several updates before its output becomes active. Calling the module
    // directly leaves its inputs frozen, and the limit of 100 turns a motion that never starts
    // into a reported error instead of an endless loop.
    for(int i = 0; i < 100 && !output.active; ++i)
      standMotion.update(output);
    if(!output.active)
    {
      state.SkipWithError("stand motion did not start");
      return;
    }
    const std::size_t before = benchAllocationCount();
    for(auto _ : state)
    {
      standMotion.update(output);
      // Joint 13 is 10 + 3, a knee in the numbering of benchCrouch. Reading one joint is enough to
      // keep the output in use.
      benchmark::DoNotOptimize(output.joints[13].angle);
    }
    countAllocations(state, before);
  });
}
BENCHMARK(BM_StandMotionCycle)->Unit(benchmark::kMicrosecond);

static void BM_KeyframeKickCycle(benchmark::State& state)
{
  // Held by pointer because construction, the run and destruction each happen in a separate output
  // capture, and the object has to outlive the first of them. Every way out therefore has to
  // delete it.
  FootMotionBench* bench = nullptr;
  testsupport::ModuleHarness::captureOutput([&] { bench = new FootMotionBench; });
  if(!bench->ready)
  {
    state.SkipWithError("keyframe kick could not be set up");
    delete bench;
    return;
  }
  Kick2& kick = *bench->harness.module<Kick2>();
  Kick2Output& output = *bench->harness.get<Kick2Output>();
  FrameInfo& frameInfo = *bench->harness.get<FrameInfo>();
  MotionRequest& request = *bench->harness.get<MotionRequest>();
  // Set after the constructor's cycle. From here on only kick.update runs, so the request stays in
  // place for the whole benchmark.
  request.motion = MotionId::KICK_3;
  // The kick prints a line per cycle (as it is meant to); the capture that
  // swallows it grows its text now and then, which shows in the count.
  std::size_t before = 0;
  testsupport::ModuleHarness::captureOutput([&] {
    int time = 0;
    // Ten unmeasured cycles at 0 to 180 ms let buffers grow before the count is taken. The timed
    // loop continues at 200 ms.
    for(int i = 0; i < 10; ++i, time += 20)
    {
      frameInfo.timeMs = time;
      kick.update(output);
    }
    before = benchAllocationCount();
    for(auto _ : state)
    {
      // The remainder runs through 2960 / 20 = 148 different times: 2940 is followed by 0, and the
      // clock jumps back there.
      frameInfo.timeMs = time % 2960; // stays within a running kick; restarts after each end
      time += 20;
      kick.update(output);
      benchmark::DoNotOptimize(output.joints[13].angle);
    }
  });
  countAllocations(state, before);
  // Deleting inside a capture keeps anything printed during teardown out of the benchmark report.
  testsupport::ModuleHarness::captureOutput([&] { delete bench; });
}
BENCHMARK(BM_KeyframeKickCycle)->Unit(benchmark::kMicrosecond);

static void BM_SimNaoLegSolver(benchmark::State& state)
{
  SimNaoLeftLegIK ik;
  const double lower[6] = {-1.57, -0.44, -0.44, -2.27, -0.79, -0.79};
  const double upper[6] = {0.02, 0.79, 1.75, 0.02, 1.31, 0.44};
  // The limits are given in radians, one lower and upper pair per leg joint, and are set once
  // before timing because solve chooses among its solutions by them.
  ik.setJointLimits(lower, upper);
  const RotationMatrix rotation = RotationMatrix::fromRollPitchYaw(0., 0., -0.2);
  const Vector3<> position(0.04, 0.06, -0.3);
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
  {
    benchmark::DoNotOptimize(ik.solve(rotation, position));
    // Has to follow solve in the same iteration, since it reads one of the solutions just
    // computed.
    benchmark::DoNotOptimize(ik.getSolution(3));
  }
  countAllocations(state, before);
}
BENCHMARK(BM_SimNaoLegSolver)->Unit(benchmark::kMicrosecond);
