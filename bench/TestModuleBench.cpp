// One cycle of the substitute provider Test with every configurable feature
// on: the running demonstration with a walk request, the skill request after
// the contact wait, the odometry-tracked pose from a fixed start, and the
// constant providers. The PlayerInfo update is left out: it reads the host
// name and writes a log line every cycle by design. Reports the heap
// allocations per cycle after warm-up (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/tools/Test.h"
#include "support/ModuleHarness.h"

// Everything Test reads.
MODULE(BenchTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(FallState)
  PROVIDES(FieldDimensions)
  PROVIDES(Odometry)
  PROVIDES(ForceData)
  PROVIDES(ButtonState)
END_MODULE

class BenchTestInputs : public BenchTestInputsBase
{
public:
  void update(FrameInfo&) override {}
  void update(JointData&) override {}
  void update(FallState&) override {}
  void update(FieldDimensions& fieldDimensions) override { fieldDimensions.fieldLength = 30.f; }
  void update(Odometry&) override {}
  void update(ForceData&) override {}
  void update(ButtonState&) override {}
};
MAKE_MODULE(BenchTestInputs)

static void BM_TestCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(
      "[main]\n"
      "BenchTestInputs FrameInfo\nBenchTestInputs JointData\nBenchTestInputs FallState\n"
      "BenchTestInputs FieldDimensions\nBenchTestInputs Odometry\nBenchTestInputs ForceData\n"
      "BenchTestInputs ButtonState\n"
      "Test MotionRequest\nTest HeadMotionRequest\nTest SkillRequest\nTest OtherRobots\nTest LocalOtherRobots\n"
      "Test TeamOtherRobots\nTest Gamestate\nTest LocalRobotPose\nTest ActiveFoot\n");
    harness.writeFile("config/Test.cfg", "walkRequest=1\nwalkRequest_x=100\nmoveTo=1\ndribble=1\n"
                                         "robotPoseOdometryUpdates=1\nfixedRobotPose=1\nfixedRobotPose_x=-4\n");
    if(!harness.init())
    {
      benchmarkState.SkipWithError("Test could not be set up");
      return;
    }
    Test::firstContactTime = -1;
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    ButtonState& buttons = *harness.get<ButtonState>();
    Odometry& odometry = *harness.get<Odometry>();
    ForceData& forces = *harness.get<ForceData>();
    forces.vectorLeft = Vector3<>(0.0, 0.0, 20.0);
    frameInfo.timeMs = 1000;
    harness.runCycles(1);

    Test& test = *harness.module<Test>();
    MotionRequest& motionRequest = *harness.get<MotionRequest>();
    HeadMotionRequest& headMotionRequest = *harness.get<HeadMotionRequest>();
    SkillRequest& skillRequest = *harness.get<SkillRequest>();
    OtherRobots& otherRobots = *harness.get<OtherRobots>();
    LocalOtherRobots& localOtherRobots = *harness.get<LocalOtherRobots>();
    TeamOtherRobots& teamOtherRobots = *harness.get<TeamOtherRobots>();
    Gamestate& gamestate = *harness.get<Gamestate>();
    LocalRobotPose& localRobotPose = *harness.get<LocalRobotPose>();
    ActiveFoot& activeFoot = *harness.get<ActiveFoot>();

    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      frameInfo.timeMs = 1000 + 20 * cycleCount;
      buttons.chest = cycleCount == 2; // released in cycle 3: the demonstration runs from then on
      odometry.pose = Pose2D(0.001 * cycleCount, 0.002 * cycleCount, 0.0);
      test.update(motionRequest);
      test.update(headMotionRequest);
      test.update(skillRequest);
      test.update(otherRobots);
      test.update(localOtherRobots);
      test.update(teamOtherRobots);
      test.update(gamestate);
      test.update(localRobotPose);
      test.update(activeFoot);
    };
    for(int i = 0; i < 100; ++i)
      cycle();
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(localRobotPose.pose.translation.x);
      benchmark::DoNotOptimize(motionRequest.walkRequest.translation.x);
    });
  });
}
BENCHMARK(BM_TestCycle);
