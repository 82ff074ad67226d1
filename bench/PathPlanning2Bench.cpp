// One cycle of the geometric path planner: the field minus the teammates'
// 9-gons, decomposed, triangulated and searched from the robot to its target.

#include <benchmark/benchmark.h>

#include <string>

#include "framework/Module.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillRequest.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

namespace
{
// The harness sets the input module up from its name in the configuration text, so the count
// reaches it through this variable and not through a constructor argument.
int benchTeammates = 0; // set by each benchmark before its harness starts
}

MODULE(PathPlanning2BenchInputs)
  PROVIDES(SkillRequest)
  PROVIDES(SkillGetBallOutput)
  PROVIDES(SkillKickOutput)
  PROVIDES(SkillDribbleOutput)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(OtherRobots)
  PROVIDES(FieldDimensions)
END_MODULE

class PathPlanning2BenchInputs : public PathPlanning2BenchInputsBase
{
public:
  void update(SkillRequest&) override {}
  void update(SkillGetBallOutput&) override {}
  void update(SkillKickOutput&) override {}
  void update(SkillDribbleOutput&) override {}
  // Number 1 is the planning robot itself; the teammates below are numbered from 2.
  void update(PlayerInfo& playerInfo) override { playerInfo.unum = 1; }
  void update(Gamestate& gamestate) override { gamestate.playmodeInt = playOn; }
  void update(RobotPose& robotPose) override { robotPose.pose.translation = Vector2<>(-8.0, -1.3); }
  void update(BallPos& ballPos) override { ballPos.absPos = Vector2<>(7.0, 2.1); }
  void update(OtherRobots& otherRobots) override
  {
    // Rebuilds the list only when its size is wrong. Once filled it stays as it is, so later
    // cycles pay for this comparison and not for building robots.
    if(static_cast<int>(otherRobots.teammates.size()) != benchTeammates)
    {
      otherRobots.teammates.clear();
      // Spreads the teammates between the robot and the ball, on alternating sides: i = 0 gives
      // number 2 at (-7.0, -2.0), i = 1 gives number 3 at (-5.5, 2.1), and i = 9 gives number 11
      // at (6.5, 2.9).
      for(int i = 0; i < benchTeammates; ++i)
        otherRobots.teammates.push_back(testsupport::robotAt(i + 2, -7.0 + 1.5 * i, (i % 2 ? 2.0 : -2.0) + 0.1 * i));
    }
  }
  void update(FieldDimensions& field) override { testsupport::setPlayingField(field); }
};
MAKE_MODULE(PathPlanning2BenchInputs)

static void BM_GeometricPlannerCycle(benchmark::State& state)
{
  // Takes the value given to Arg below, 0 or 10. It has to be set before the first cycle, when the
  // input module reads it.
  benchTeammates = static_cast<int>(state.range(0));
  testsupport::ModuleHarness::captureOutput([&] {
    std::string modules = "[main]\n";
    // One module provides all ten inputs, so its name is repeated with each representation. The
    // list has to agree with the PROVIDES lines above.
    for(const char* provided : {"SkillRequest", "SkillGetBallOutput", "SkillKickOutput", "SkillDribbleOutput",
                                "PlayerInfo", "Gamestate", "RobotPose", "BallPos", "OtherRobots", "FieldDimensions"})
      modules += std::string("PathPlanning2BenchInputs ") + provided + "\n";
    modules += "PathPlanning2 SafeWalkDirection\n";
    testsupport::ModuleHarness harness(modules);
    if(!harness.init())
    {
      state.SkipWithError("the planner could not be set up");
      return;
    }
    // The first of these cycles fills the teammate list, which keeps that work out of the measured
    // loop.
    harness.runCycles(10);
    for(auto _ : state)
    {
      // Runs the complete framework cycle, so the time includes the input updates and the
      // framework's steps as well as the planner.
      harness.runCycles(1);
      benchmark::DoNotOptimize(harness.get<SafeWalkDirection>()->active);
    }
  });
}
BENCHMARK(BM_GeometricPlannerCycle)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);
