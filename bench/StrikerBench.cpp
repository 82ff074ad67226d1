// One cycle of the striker's decision layer with a full team on each side
// (10 teammates, 11 opponents, 30 x 20 m field): the opponent analysis and
// the second striker; and one cycle of the goalie with its log line. Reports
// the heap allocations per cycle after warm-up (benchAllocationCount,
// ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/behavior2/Goalie.h"
#include "modules/behavior2/OppAnalyzer.h"
#include "modules/behavior2/Striker2.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

// Puts the opponent analysis, the striker and the goalie into a made-up game. One framework cycle
// fills the inputs from the stub; after it the benchmarks move the ball and the robot themselves
// and call the module updates directly. Since the stub no longer runs then, values written by a
// benchmark stay until it changes them. In the striker's cycle the analysis runs first, so OppInfo
// already belongs to the current ball position when the striker is updated.
MODULE(BenchStrikerInputs)
  PROVIDES(FrameInfo)
  PROVIDES(FieldDimensions)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(PlayerRole)
  PROVIDES(FallState)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
END_MODULE

class BenchStrikerInputs : public BenchStrikerInputsBase
{
public:
  // Sets the clock instead of advancing it: another framework cycle would throw it back to 100000.
  // The striker's own cycles count on from there, the first one at 100020.
  void update(FrameInfo& frameInfo) override { frameInfo.timeMs = 100000; }
  void update(FieldDimensions& field) override { testsupport::setPlayingField(field); }
  void update(Gamestate& gamestate) override { gamestate.playmodeInt = PlayMode::playOn; }
  void update(PlayerInfo& playerInfo) override { playerInfo.unum = 6; }
  void update(PlayerRole& playerRole) override { playerRole.roleInt = 1; }
  void update(FallState&) override {}
  void update(RobotPose&) override {}
  void update(BallPos&) override {}
  void update(OtherRobots& otherRobots) override { benchsupport::fillFullTeams(otherRobots, 4); }
  void update(LocalOtherRobots& localOtherRobots) override
  {
    // Filled only once; without this check the list would grow by 11 robots with every framework
    // cycle.
    if(localOtherRobots.opponents.empty())
      for(int i = 0; i < 11; ++i)
      {
        OtherRobotsData::Robot robot;
        robot.unum = i + 1;
        // The opponents stand on a diagonal, all turned by pi: from (13, 7.5) for number 1 through
        // (3, 0) for number 6 to (-7, -7.5) for number 11.
        robot.pose = Pose2D(pi, 13.0 - 2.0 * i, 7.5 - 1.5 * i);
        robot.upright = Vector3<>(0.0, 0.0, 0.5);
        localOtherRobots.opponents.push_back(robot);
      }
  }
};
MAKE_MODULE(BenchStrikerInputs)

namespace
{
// Both benchmarks share this list, so each sets up all three modules but measures only the ones it
// updates itself.
const char* const strikerBenchModules = "[main]\n"
                                        "BenchStrikerInputs FrameInfo\nBenchStrikerInputs FieldDimensions\n"
                                        "BenchStrikerInputs Gamestate\nBenchStrikerInputs PlayerInfo\n"
                                        "BenchStrikerInputs PlayerRole\nBenchStrikerInputs FallState\n"
                                        "BenchStrikerInputs RobotPose\nBenchStrikerInputs BallPos\n"
                                        "BenchStrikerInputs OtherRobots\nBenchStrikerInputs LocalOtherRobots\n"
                                        "OppAnalyzer OppInfo\nStriker2 StrikerOutput\nGoalie GoalieOutput\n";
} // namespace

static void BM_StrikerCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(strikerBenchModules);
    if(!harness.init())
    {
      benchmarkState.SkipWithError("the striker modules could not be set up");
      return;
    }
    harness.runCycles(1);

    OppAnalyzer& oppAnalyzer = *harness.module<OppAnalyzer>();
    Striker2& striker = *harness.module<Striker2>();
    OppInfo& oppInfo = *harness.get<OppInfo>();
    StrikerOutput& strikerOutput = *harness.get<StrikerOutput>();
    FrameInfo& frameInfo = *harness.get<FrameInfo>();
    RobotPose& robotPose = *harness.get<RobotPose>();
    BallPos& ballPos = *harness.get<BallPos>();

    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      frameInfo.timeMs += 20;
      // The ball wanders over the field; the robot follows 0.4 m behind it,
      // so the striker passes through dribbling, kicks, panic kicks and blocks.
      const double phase = 0.01 * (cycleCount % 628);
      // The phase runs from 0 to 6.27, just short of a full turn, so the path closes almost
      // without a jump when the count wraps at 628. At count 157 the phase is 1.57 and the ball is
      // near (12, 0). The amplitudes of 12 and 6 keep it inside the field.
      ballPos.absPos = Vector2<>(12.0 * std::sin(phase), 6.0 * std::cos(3.0 * phase));
      robotPose.pose = Pose2D(0.0, ballPos.absPos.x - 0.4, ballPos.absPos.y);
      // Constant because the robot's rotation is 0 and its offset lies along x alone; a change to
      // the pose above has to be matched here.
      ballPos.relativePos = Vector2<>(0.4, 0.0);
      oppAnalyzer.update(oppInfo);
      striker.update(strikerOutput);
    };
    // 700 cycles are more than one lap of 628, so every ball position has occurred once before
    // counting starts.
    for(int i = 0; i < 700; ++i)
      cycle();
    // The returned count isn't compared with anything here; it is only reported.
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(strikerOutput.skillRequest.kickTarget.translation.x);
    });
  });
}
BENCHMARK(BM_StrikerCycle);

static void BM_GoalieCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(strikerBenchModules);
    if(!harness.init())
    {
      benchmarkState.SkipWithError("the goalie could not be set up");
      return;
    }
    harness.runCycles(1);

    Goalie& goalie = *harness.module<Goalie>();
    GoalieOutput& output = *harness.get<GoalieOutput>();
    PlayerRole& playerRole = *harness.get<PlayerRole>();
    BallPos& ballPos = *harness.get<BallPos>();
    RobotPose& robotPose = *harness.get<RobotPose>();
    // Must come after the framework cycle, in which the stub writes role 1.
    playerRole.roleInt = 0;
    robotPose.pose = Pose2D(0.0, -14.0, 0.0);
    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      // The ball comes near the goal and goes away again: clearing and positioning.
      ballPos.absPos = Vector2<>(-14.0 + 8.0 * (cycleCount % 100) / 100.0, 1.0);
      // True in every third cycle. As 3 doesn't divide 100, a given ball position meets both
      // values within 300 cycles.
      playerRole.closestToBall = cycleCount % 3 == 0;
      goalie.update(output);
    };
    // Two full passes of the ball's 100-cycle path.
    for(int i = 0; i < 200; ++i)
      cycle();
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(output.skillRequest.moveToRequest.target.translation.x);
    });
  });
}
BENCHMARK(BM_GoalieCycle);
