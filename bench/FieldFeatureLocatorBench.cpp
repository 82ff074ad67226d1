// Cost of one cycle of the field-feature self-localiser with the shipped
// particle count: motion model, a crossing and two field lines (three
// observations, lines filling up), weight averages, resampling, the pose and
// its three outputs; with the program's allocation counter.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/modeling/AugmentedSelfLocator2.h"
#include "support/ModuleHarness.h"

// Stands in for the body model, the parser and the camera side; the test sets
// the values once through the harness.
MODULE(FeatureBenchInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(GoalPercept)
  PROVIDES(LinePercept)
  PROVIDES(InvalidLines)
  PROVIDES(Gamestate)
  PROVIDES(Odometry)
  PROVIDES(PlayerInfo)
  PROVIDES(TorsoPose)
  PROVIDES(GroundContactState)
  PROVIDES(FrameInfo)
  PROVIDES(CameraMatrices)
  PROVIDES(FallState)
  PROVIDES(TorsoAngles)
  PROVIDES(SideModel)
  PROVIDES(PlayerRole)
  PROVIDES(GoalieBallPos)
  PROVIDES(LocalBallPos)
END_MODULE

class FeatureBenchInputs : public FeatureBenchInputsBase
{
public:
  void update(FieldDimensions& field) override
  {
    field.fieldLength = 30.f;
    field.halfFieldLength = 15.f;
    field.fieldWidth = 20.f;
    field.halfFieldWidth = 10.f;
    field.borderStripWidth = 1.f;
    field.goalWidth = 2.1f;
    field.halfGoalWidth = 1.05f;
    field.penaltyAreaWidth = 6.f;
    field.penaltyAreaDepth = 1.8f;
    field.centerCircleRadius = 2.f;
  }
  void update(GoalPercept&) override {}
  void update(LinePercept&) override {}
  void update(InvalidLines&) override {}
  void update(Gamestate&) override {}
  void update(Odometry&) override {}
  void update(PlayerInfo&) override {}
  void update(TorsoPose&) override {}
  void update(GroundContactState&) override {}
  void update(FrameInfo&) override {}
  void update(CameraMatrices&) override {}
  void update(FallState&) override {}
  void update(TorsoAngles&) override {}
  void update(SideModel&) override {}
  void update(PlayerRole&) override {}
  void update(GoalieBallPos&) override {}
  void update(LocalBallPos&) override {}
};
MAKE_MODULE(FeatureBenchInputs)

namespace
{
const char* const inputNames[] = {"FieldDimensions", "GoalPercept", "LinePercept",   "InvalidLines",
                                  "Gamestate",       "Odometry",    "PlayerInfo",    "TorsoPose",
                                  "GroundContactState", "FrameInfo", "CameraMatrices", "FallState",
                                  "TorsoAngles",     "SideModel",   "PlayerRole",    "GoalieBallPos",
                                  "LocalBallPos"};

// A robot at (-4, 2) facing +x sees the T crossing (0, 10) and two field lines.
void fillPercepts(testsupport::ModuleHarness& harness)
{
  LinePercept& lines = *harness.get<LinePercept>();
  LinePercept::Intersection t;
  t.typeInt = LinePercept::Intersection::T;
  t.pos = Vector2<int>(4000, 8000);
  lines.intersections.push_back(t);
  LinePercept::Line touchLine;
  touchLine.first = Vector2<int>(1000, 8000);
  touchLine.last = Vector2<int>(6000, 8000);
  LinePercept::Line halfwayLine;
  halfwayLine.first = Vector2<int>(4000, 1000);
  halfwayLine.last = Vector2<int>(4000, 6000);
  lines.lines = {touchLine, halfwayLine};
  harness.get<TorsoAngles>()->calibrated = true;
  harness.get<SideModel>()->knownLocation = false;
  harness.get<Gamestate>()->playmodeInt = playOn;
  harness.get<PlayerRole>()->roleInt = PlayerRole::striker;
}
} // namespace

static void BM_AugmentedSelfLocator2Cycle(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    std::string configuration = "[main]\n";
    for(const char* name : inputNames)
      configuration += std::string("FeatureBenchInputs ") + name + "\n";
    configuration += "AugmentedSelfLocator2 RobotPose\nAugmentedSelfLocator2 LocalRobotPose\n"
                     "AugmentedSelfLocator2 RobotPoseMisc\n";
    testsupport::ModuleHarness harness(configuration);
    if(!harness.init())
    {
      state.SkipWithError("the self-localiser could not be set up");
      return;
    }
    fillPercepts(harness);
    harness.runCycles(3); // init, the first placement and first filter steps
    AugmentedSelfLocator2& locator = *harness.module<AugmentedSelfLocator2>();
    RobotPose& robotPose = *harness.get<RobotPose>();
    LocalRobotPose& localRobotPose = *harness.get<LocalRobotPose>();
    RobotPoseMisc& misc = *harness.get<RobotPoseMisc>();
    Odometry& odometry = *harness.get<Odometry>();
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    benchsupport::requireNoAllocations(state, [&] {
      odometry.pose.translation.x += 0.002; // a walking robot's step per cycle
      frameInfo.timeMs += 20;
      locator.execute();
      locator.update(robotPose);
      locator.update(localRobotPose);
      locator.update(misc);
      benchmark::DoNotOptimize(robotPose.pose);
    });
  });
}
BENCHMARK(BM_AugmentedSelfLocator2Cycle)->Unit(benchmark::kMicrosecond);
