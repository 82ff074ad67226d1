// Cost of the world-model modules per cycle, with the program's allocation
// counter: the self-localiser's filter step on all eight landmarks with the
// shipped particle count, and the naive robot tracker with a full field.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "math/Common.h"
#include "modules/modeling/AugmentedSelfLocator.h"
#include "modules/modeling/NaiveAgentLocator.h"
#include "support/ModuleHarness.h"

namespace
{
// What the robot standing at (-4, 2, 0.6 rad) sees of a landmark.
PolarObservation observe(double lx, double ly)
{
  const Pose2D robot(0.6, -4.0, 2.0);
  const double dx = lx - robot.translation.x, dy = ly - robot.translation.y;
  PolarObservation o;
  o.distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + 0.47 * 0.47));
  o.horizontalAngle = static_cast<float>(toDegrees(normalizeAngle(std::atan2(dy, dx) - robot.rotation)));
  o.verticalAngle = -2.f;
  return o;
}
} // namespace

// Stands in for the perception parser and the body model. The percepts are
// filled once, so the cycle measures the filter alone.
MODULE(ModelingBenchInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(FlagPercept)
  PROVIDES(GoalPercept)
  PROVIDES(SimSparkLinePercept)
  PROVIDES(UprightVec)
  PROVIDES(Odometry)
  PROVIDES(PlayerInfo)
  PROVIDES(JointData)
  PROVIDES(Groundtruth)
  PROVIDES(RobotPartPercept)
  PROVIDES(LocalRobotPose)
  PROVIDES(FrameInfo)
END_MODULE

class ModelingBenchInputs : public ModelingBenchInputsBase
{
public:
  void update(FieldDimensions& field) override
  {
    field.fieldLength = 30.f;
    field.fieldWidth = 20.f;
    field.goalWidth = 2.1f;
  }
  void update(FlagPercept& flagPercept) override
  {
    if(flagPercept.flags.empty())
      for(int id = 0; id < 4; ++id)
        flagPercept.flags[id] = observe(id < 2 ? 15.0 : -15.0, id % 2 ? -10.0 : 10.0);
  }
  void update(GoalPercept& goalPercept) override
  {
    if(goalPercept.polarPosts.empty())
      for(int id = 0; id < 4; ++id)
        goalPercept.polarPosts[id] = observe(id < 2 ? 15.0 : -15.0, id % 2 ? -1.05 : 1.05);
  }
  void update(SimSparkLinePercept&) override {}
  void update(UprightVec&) override {}
  void update(Odometry&) override {}
  void update(PlayerInfo& playerInfo) override { playerInfo.unum = 1; }
  void update(JointData&) override {}
  void update(Groundtruth&) override {}
  void update(RobotPartPercept& percept) override
  {
    // Ten robots, five parts each.
    if(percept.opponents.empty())
      for(int number = 1; number <= 11; ++number)
        for(int kind = 0; kind < 5; ++kind)
        {
          RobotPartPerceptPart part;
          part.playerId = number;
          part.kind = kind;
          part.distance = 2.f + static_cast<float>(number);
          part.horizontalAngle = static_cast<float>(10 * number - 60);
          part.verticalAngle = -5.f;
          (number % 2 ? percept.opponents : percept.teammates).push_back(part);
        }
  }
  void update(LocalRobotPose& pose) override { pose.pose = Pose2D(0.6, -4.0, 2.0); }
  void update(FrameInfo& frameInfo) override { frameInfo.time += 0.02; }
};
MAKE_MODULE(ModelingBenchInputs)

// One filter step of the simulator-percept self-localiser with all four
// flags and four goal posts in view, with the shipped 20 particles: motion
// update, weighting, resampling, sensor resetting and both pose updates.
static void BM_AugmentedSelfLocatorCycle8Landmarks(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\n"
                                       "ModelingBenchInputs FieldDimensions\nModelingBenchInputs FlagPercept\n"
                                       "ModelingBenchInputs GoalPercept\nModelingBenchInputs SimSparkLinePercept\n"
                                       "ModelingBenchInputs UprightVec\nModelingBenchInputs Odometry\n"
                                       "ModelingBenchInputs PlayerInfo\nModelingBenchInputs JointData\n"
                                       "ModelingBenchInputs Groundtruth\n"
                                       "AugmentedSelfLocator RobotPose\nAugmentedSelfLocator LocalRobotPose\n");
    if(!harness.init())
    {
      state.SkipWithError("the self-localiser could not be set up");
      return;
    }
    harness.runCycles(1); // init and a first step
    AugmentedSelfLocator& locator = *harness.module<AugmentedSelfLocator>();
    RobotPose& robotPose = *harness.get<RobotPose>();
    LocalRobotPose& localRobotPose = *harness.get<LocalRobotPose>();
    Odometry& odometry = *harness.get<Odometry>();
    state.counters["particles"] = locator.numOfParticles();
    benchsupport::requireNoAllocations(state, [&] {
      odometry.pose.rotation += 1e-3; // a small step every cycle keeps the motion noise working
      locator.execute();
      locator.update(robotPose);
      locator.update(localRobotPose);
      benchmark::DoNotOptimize(robotPose.pose);
    });
  });
}
BENCHMARK(BM_AugmentedSelfLocatorCycle8Landmarks)->Unit(benchmark::kMicrosecond);

// One cycle of the naive robot tracker with ten robots seen, five parts each,
// after their tracks exist: tracking, field projection and both list updates.
static void BM_NaiveAgentLocatorCycle10Robots(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\n"
                                       "ModelingBenchInputs RobotPartPercept\nModelingBenchInputs Odometry\n"
                                       "ModelingBenchInputs PlayerInfo\nModelingBenchInputs JointData\n"
                                       "ModelingBenchInputs LocalRobotPose\nModelingBenchInputs FrameInfo\n"
                                       "NaiveAgentLocator OtherRobots\nNaiveAgentLocator LocalOtherRobots\n");
    if(!harness.init())
    {
      state.SkipWithError("the robot tracker could not be set up");
      return;
    }
    harness.runCycles(2); // the lists reach their size
    NaiveAgentLocator& locator = *harness.module<NaiveAgentLocator>();
    OtherRobots& otherRobots = *harness.get<OtherRobots>();
    LocalOtherRobots& localOtherRobots = *harness.get<LocalOtherRobots>();
    benchsupport::requireNoAllocations(state, [&] {
      locator.execute();
      locator.update(otherRobots);
      locator.update(localOtherRobots);
      benchmark::DoNotOptimize(otherRobots.opponents.data());
    });
  });
}
BENCHMARK(BM_NaiveAgentLocatorCycle10Robots)->Unit(benchmark::kMicrosecond);
