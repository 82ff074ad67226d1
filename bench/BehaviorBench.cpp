// One cycle of the team-behaviour layer this player runs in open play with a
// full team on each side (10 teammates, 11 opponents, 30 x 20 m field): the
// blocking spot, the role assignment with the supporter placement, and the
// supporter; and one cycle of the before-kick-off placement with its beam
// and log lines. Reports the heap allocations per cycle after warm-up
// (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/behavior2/BeforeKickOff.h"
#include "modules/behavior2/BlockOpponent.h"
#include "modules/behavior2/Formation.h"
#include "modules/behavior2/Supporter.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

// Stands in for the modules that would normally provide what the four measured modules read. Most
// of its updates are empty on purpose: a value the benchmark writes through the harness, such as
// the play mode, is still there after the harness cycle.
MODULE(BenchBehaviorInputs)
  PROVIDES(FrameInfo)
  PROVIDES(FieldDimensions)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(FallState)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(TeamRobotPose)
  PROVIDES(TeamOtherRobots)
END_MODULE

class BenchBehaviorInputs : public BenchBehaviorInputsBase
{
public:
  void update(FrameInfo&) override {}
  void update(FieldDimensions& field) override { testsupport::setPlayingField(field); }
  void update(Gamestate&) override {}
  // Number 6 is the one fillFullTeams leaves out of the teammates, so the own player doesn't
  // appear twice.
  void update(PlayerInfo& playerInfo) override { playerInfo.unum = 6; }
  void update(FallState&) override {}
  void update(RobotPose&) override {}
  void update(BallPos&) override {}
  void update(LocalBallPos&) override {}
  // fillFullTeams appends, so each further harness cycle would add the same 21 players again. Both
  // benchmarks therefore depend on running the harness for one cycle and calling the modules
  // directly afterwards.
  void update(OtherRobots& otherRobots) override { benchsupport::fillFullTeams(otherRobots); }
  void update(LocalOtherRobots&) override {}
  void update(TeamRobotPose&) override {}
  void update(TeamOtherRobots&) override {}
};
MAKE_MODULE(BenchBehaviorInputs)

namespace
{
// Pairs each module with a representation it provides. A type added to BenchBehaviorInputs needs
// its line here as well; both benchmarks share the list.
const char* const behaviorBenchModules = "[main]\n"
                                         "BenchBehaviorInputs FrameInfo\nBenchBehaviorInputs FieldDimensions\n"
                                         "BenchBehaviorInputs Gamestate\nBenchBehaviorInputs PlayerInfo\n"
                                         "BenchBehaviorInputs FallState\nBenchBehaviorInputs RobotPose\n"
                                         "BenchBehaviorInputs BallPos\nBenchBehaviorInputs LocalBallPos\n"
                                         "BenchBehaviorInputs OtherRobots\nBenchBehaviorInputs LocalOtherRobots\n"
                                         "BenchBehaviorInputs TeamRobotPose\nBenchBehaviorInputs TeamOtherRobots\n"
                                         "BlockOpponent BlockPosition\nFormation PlayerRole\n"
                                         "Supporter SupporterOutput\nBeforeKickOff BeforeKickOffOutput\n";
} // namespace

static void BM_SupporterCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(behaviorBenchModules);
    if(!harness.init())
    {
      benchmarkState.SkipWithError("the behaviour modules could not be set up");
      return;
    }
    // Set before the harness cycle, so that the modules already see open play in their first
    // update.
    harness.get<Gamestate>()->playmodeInt = PlayMode::playOn;
    harness.runCycles(1);

    BlockOpponent& blockOpponent = *harness.module<BlockOpponent>();
    Formation& formation = *harness.module<Formation>();
    Supporter& supporter = *harness.module<Supporter>();
    BlockPosition& blockPosition = *harness.get<BlockPosition>();
    PlayerRole& playerRole = *harness.get<PlayerRole>();
    SupporterOutput& supporterOutput = *harness.get<SupporterOutput>();
    RobotPose& robotPose = *harness.get<RobotPose>();
    BallPos& ballPos = *harness.get<BallPos>();

    int cycleCount = 0;
    // Calls the three updates by hand, in the order of the module list, which keeps the harness's
    // own work out of the measurement. Writing ballPos and robotPose in place feeds the next
    // update.
    auto cycle = [&] {
      ++cycleCount;
      // The ball wanders across midfield; this player stays behind it, so it
      // supports (line, blocker or defender spots by the ball's place).
      const double phase = 0.01 * (cycleCount % 628);
      // One lap takes 628 cycles, as phase runs from 0 to 6.27, just under two pi. At phase 0 the
      // ball is at (0, 6) and the player at (-6, 3); at 1.57 they are near (4, 0) and (-2, 0).
      ballPos.absPos = Vector2<>(4.0 * std::sin(phase), 6.0 * std::cos(phase));
      robotPose.pose = Pose2D(0.0, ballPos.absPos.x - 6.0, 0.5 * ballPos.absPos.y);
      blockOpponent.update(blockPosition);
      formation.update(playerRole);
      supporter.update(supporterOutput);
    };
    // 700 cycles are more than one lap of 628, so every ball position has occurred once before
    // counting starts.
    for(int i = 0; i < 700; ++i)
      cycle();
    // Only reports the count; an allocating cycle does not fail this benchmark. The lambda
    // captures by reference, so the lap continues where the warm-up stopped.
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(supporterOutput.skillRequest.moveToRequest.target.translation.x);
    });
    // Tells the role after the last cycle only, not the share of cycles spent as supporter.
    benchmarkState.counters["supporter"] = playerRole.roleInt == PlayerRole::supporter ? 1.0 : 0.0;
  });
}
BENCHMARK(BM_SupporterCycle);

static void BM_BeforeKickOffCycle(benchmark::State& benchmarkState)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(behaviorBenchModules);
    if(!harness.init())
    {
      benchmarkState.SkipWithError("the behaviour modules could not be set up");
      return;
    }
    harness.get<Gamestate>()->playmodeInt = PlayMode::beforeKickOff;
    harness.runCycles(1);

    BeforeKickOff& beforeKickOff = *harness.module<BeforeKickOff>();
    BeforeKickOffOutput& output = *harness.get<BeforeKickOffOutput>();
    RobotPose& robotPose = *harness.get<RobotPose>();
    int cycleCount = 0;
    auto cycle = [&] {
      ++cycleCount;
      // Alternately off the spot (beamed) and on it.
      robotPose.pose = Pose2D(0.0, cycleCount % 2 ? -5.0 : -7.5, 0.0);
      beforeKickOff.update(output);
    };
    // An even number of warm-up cycles, so the first measured one has count 101 and starts at x =
    // -5. The reported figure averages both cases; a run of a single iteration would show the -5
    // case alone.
    for(int i = 0; i < 100; ++i)
      cycle();
    benchsupport::countAllocations(benchmarkState, [&] {
      cycle();
      benchmark::DoNotOptimize(output.beamRequest.pose.translation.x);
    });
  });
}
BENCHMARK(BM_BeforeKickOffCycle);
