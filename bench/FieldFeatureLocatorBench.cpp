// Cost of one cycle of the field-feature self-localiser with the shipped
// particle count: motion model, a crossing and two field lines (three
// observations, lines filling up), weight averages, resampling, the pose and
// its three outputs; with the program's allocation counter.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "modules/modeling/AugmentedSelfLocator2.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

namespace
{
// The inputs of the body model, the parser and the camera side, fed through
// the harness: a robot at (-4, 2) facing +x sees the T crossing (0, 10) and
// two field lines.
void feedInputs(testsupport::ModuleHarness& harness)
{
  FieldDimensions& field = harness.set<FieldDimensions>();
  testsupport::setPlayingField(field);
  field.borderStripWidth = 1.f;
  field.centerCircleRadius = 2.f;
  harness.setDefaults<GoalPercept, InvalidLines, Odometry, PlayerInfo, TorsoPose, GroundContactState, FrameInfo,
                      CameraMatrices, FallState, GoalieBallPos, LocalBallPos>();

  LinePercept& lines = harness.set<LinePercept>();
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
  harness.set<TorsoAngles>().calibrated = true;
  harness.set<SideModel>().knownLocation = false;
  harness.set<Gamestate>().playmodeInt = playOn;
  harness.set<PlayerRole>().roleInt = PlayerRole::striker;
}
} // namespace

static void BM_AugmentedSelfLocator2Cycle(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\nAugmentedSelfLocator2 RobotPose\nAugmentedSelfLocator2 LocalRobotPose\n"
                                       "AugmentedSelfLocator2 RobotPoseMisc\n");
    feedInputs(harness);
    if(!harness.init())
    {
      state.SkipWithError("the self-localiser could not be set up");
      return;
    }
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
