// The cycle of the goalie motion while it holds its dive (five passes of the
// leg inverse kinematics and the body model, the arm reaching out) and one
// step of an arm-motion player (two arm solutions), with the heap allocations
// per cycle after warm-up (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/motion/ArmMotionPlayer.h"
#include "modules/motion/GoalieMotion.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

// Everything the goalie motion reads that has no module of its own here.
MODULE(BenchGoalieInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(JoystickData)
  PROVIDES(BallPos)
  PROVIDES(TorsoAngles)
  PROVIDES(TorsoPose)
  PROVIDES(MotionSelection)
  PROVIDES(MotionRequest)
END_MODULE

class BenchGoalieInputs : public BenchGoalieInputsBase
{
public:
  void update(FrameInfo&) override {}
  void update(JointData&) override {}
  void update(JoystickData&) override {}
  void update(BallPos&) override {}
  void update(TorsoAngles&) override {}
  void update(TorsoPose&) override {}
  void update(MotionSelection&) override {}
  void update(MotionRequest&) override {}
};
MAKE_MODULE(BenchGoalieInputs)

namespace
{
std::string shippedFile(const std::string& relativePath)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/" + relativePath);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}
} // namespace

static void BM_GoalieMotionHoldCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\n"
                                       "BenchGoalieInputs FrameInfo\nBenchGoalieInputs JointData\n"
                                       "BenchGoalieInputs JoystickData\nBenchGoalieInputs BallPos\n"
                                       "BenchGoalieInputs TorsoAngles\nBenchGoalieInputs TorsoPose\n"
                                       "BenchGoalieInputs MotionSelection\nBenchGoalieInputs MotionRequest\n"
                                       "MotionConfigLoader JointCalibration\nMotionConfigLoader RobotDimensions\n"
                                       "RobotModelProvider FKModel\nGoalieMotion GoalieMotionOutput\n");
    // Legs long enough for every key frame from the fixed measured posture
    // (the first pass of the leg inverse kinematics starts from its centre of
    // mass), so that the motion reaches its hold.
    std::string dimensions = shippedFile("config/RobotDimensions.cfg");
    const std::size_t upper = dimensions.find("upperLegLength=120");
    const std::size_t lower = dimensions.find("lowerLegLength=100");
    if(upper == std::string::npos || lower == std::string::npos)
    {
      benchmarkState.SkipWithError("unexpected shipped RobotDimensions.cfg");
      return;
    }
    dimensions.replace(upper, 18, "upperLegLength=140");
    dimensions.replace(dimensions.find("lowerLegLength=100"), 18, "lowerLegLength=110");
    harness.writeFile("config/RobotDimensions.cfg", dimensions);
    harness.writeFile("config/JointCalibration.cfg", shippedFile("config/JointCalibration.cfg"));
    if(!harness.init())
    {
      benchmarkState.SkipWithError("the goalie motion could not be set up");
      return;
    }
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    JointData& jointData = *harness.get<JointData>();
    jointData.joints[12].angle = jointData.joints[18].angle = 0.5f; // a crouch
    jointData.joints[13].angle = jointData.joints[19].angle = -1.f;
    jointData.joints[14].angle = jointData.joints[20].angle = 0.5f;
    harness.get<MotionRequest>()->motion = MotionId::GOALIE_MOTION;
    BallPos& ballPos = *harness.get<BallPos>();
    ballPos.relativePos = Vector2<>(1.0, 0.3);
    harness.get<TorsoPose>()->translation = Vector3<>(0.0, 0.0, 0.3);
    GoalieMotion& goalie = *harness.module<GoalieMotion>();
    GoalieMotionOutput& output = *harness.get<GoalieMotionOutput>();

    // 2 s: through key frames 0..3 into the hold.
    for(int i = 0; i < 100; ++i)
    {
      frameInfo.timeMs = 1000 + 20 * i;
      harness.runCycles(1);
    }
    if(!output.active)
    {
      benchmarkState.SkipWithError("the goalie motion is not holding");
      return;
    }
    benchsupport::countAllocations(benchmarkState, [&] {
      frameInfo.timeMs += 20;
      goalie.update(output);
      benchmark::DoNotOptimize(output.joints[13].angle);
    });
  });
}
BENCHMARK(BM_GoalieMotionHoldCycle);

static void BM_ArmMotionPlayerStep(benchmark::State& benchmarkState)
{
  RobotDimensions dimensions;
  dimensions.hipOffsetZ = 115.0;
  dimensions.armOffset = Vector3<>(0.0, 98.0, 75.0);
  dimensions.upperArmLength = 90.f;
  dimensions.lowerArmLength = 105.f;
  JointCalibration calibration;
  for(JointCalibration::Joint& joint : calibration.joints)
    joint = JointCalibration::Joint{-2.f, 2.f, 0.f, 1.f};

  // Segments so long that the player never ends during the run; joint-space
  // interpolation solves both ends every step.
  ArmKeyFrame from;
  from.position = Vector3<>(20.0, 110.0, -215.0);
  ArmKeyFrame to = from;
  to.position = Vector3<>(150.0, 110.0, -80.0);
  to.interpolation = ArmKeyFrame::jointAngles;
  to.duration = 1000000000;
  ArmMotionPlayer player({from, to});
  JointValues joints;
  int now = 0;
  player.step(now, joints, dimensions, calibration);
  benchsupport::countAllocations(benchmarkState, [&] {
    now += 20;
    player.step(now, joints, dimensions, calibration);
    benchmark::DoNotOptimize(joints[2].angle);
  });
}
BENCHMARK(BM_ArmMotionPlayerStep);
