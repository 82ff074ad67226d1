// Cost of the decision layer per cycle, with the program's allocation
// counter: a worst-case RRT plan, and the behaviour combinator, the skills,
// the RRT path planning and the skill combinator together with a full field
// of 10 teammates and 11 opponents.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "math/Common.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/behavior2/representations/SupporterOutput.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/skills/RRT/Planner.h"
#include "modules/skills/RRT/Round_Obstacle.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

// The worst plan: the target sits inside a closed ring of discs, so the
// search uses its whole budget of 150 iterations, among 21 more robots.
static void BM_RRTPlanTargetRingedByDiscs(benchmark::State& state)
{
  std::vector<std::unique_ptr<RRT::Obstacle>> owned;
  std::vector<RRT::Obstacle*> obstacles;
  const Vector2<> target(8.0, 3.0);
  for(int k = 0; k < 8; ++k)
    owned.push_back(std::make_unique<RRT::Round_Obstacle>(target.x + std::cos(k * pi_4), target.y + std::sin(k * pi_4),
                                                          0.5));
  for(int i = 0; i < 21; ++i)
    owned.push_back(std::make_unique<RRT::Round_Obstacle>(-12.0 + 1.1 * i, i % 2 ? 5.0 : -5.0, 0.35));
  for(const auto& o : owned)
    obstacles.push_back(o.get());
  RRT::Planner planner(nullptr, 30.f, 20.f);
  Vector2<> start(-10.0, 0.0);
  benchsupport::requireNoAllocations(state, [&] {
    start.x += 1e-4; // a slightly different start every time
    benchmark::DoNotOptimize(planner.plan(start, target, obstacles));
  });
}
BENCHMARK(BM_RRTPlanTargetRingedByDiscs)->Unit(benchmark::kMicrosecond);

// Stands in for the world model, the body, the configuration and a supporter
// behaviour that walks across the field: the heaviest obstacle list (the
// supporter's ball and teammate rules) with 10 teammates and 11 opponents.
MODULE(SkillsBenchInputs)
  PROVIDES(FrameInfo)
  PROVIDES(Gamestate)
  PROVIDES(PlayerRole)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(BallPercept)
  PROVIDES(ForceData)
  PROVIDES(FieldDimensions)
  PROVIDES(SkillKickParameters)
  PROVIDES(WalkingEngineOutput)
  PROVIDES(SupporterOutput)
END_MODULE

class SkillsBenchInputs : public SkillsBenchInputsBase
{
public:
  void update(FrameInfo& frameInfo) override { frameInfo.timeMs += 20; }
  void update(Gamestate& gamestate) override { gamestate.playmodeInt = playOn; }
  void update(PlayerRole& playerRole) override { playerRole.roleInt = 2; }
  void update(RobotPose& robotPose) override
  {
    // Walking slowly towards the target, so every cycle plans anew.
    robotPose.pose.translation.x = -10.0 + std::fmod(robotPose.pose.translation.x + 10.001, 5.0);
  }
  void update(BallPos& ballPos) override { setBall(ballPos); }
  void update(LocalBallPos& localBallPos) override { setBall(localBallPos); }
  void update(OtherRobots& otherRobots) override
  {
    if(otherRobots.teammates.empty())
      for(int i = 0; i < 10; ++i)
        otherRobots.teammates.push_back(testsupport::robotAt(i + 2, -8.0 + 1.5 * i, i % 2 ? 2.0 : -2.0));
    if(otherRobots.opponents.empty())
      for(int i = 0; i < 11; ++i)
        otherRobots.opponents.push_back(testsupport::robotAt(i + 1, -7.0 + 1.4 * i, i % 2 ? -0.5 : 3.5));
  }
  void update(LocalOtherRobots& localOtherRobots) override
  {
    if(localOtherRobots.opponents.empty())
      localOtherRobots.opponents.push_back(testsupport::robotAt(4, 2.0, 1.0));
  }
  void update(BallPercept& ballPercept) override { ballPercept.updated = true; }
  void update(ForceData&) override {}
  void update(FieldDimensions& field) override { testsupport::setPlayingField(field); }
  void update(SkillKickParameters&) override {}
  void update(WalkingEngineOutput&) override {}
  void update(SupporterOutput& output) override
  {
    output.active = true;
    SkillRequest& request = output.skillRequest;
    request.skill = SkillRequest::moveToPos;
    request.moveToRequest.active = true;
    request.moveToRequest.target = Pose2D(0.0, 6.0, 1.0);
    request.moveToRequest.tolerance = 0.5f;
    request.moveToRequest.avoidObstacles = true;
    request.moveToRequest.ballObstacleRadius = 0.5f;
    request.kickTarget = Pose2D(0.0, 15.0, 0.0);
  }

private:
  static void setBall(BallPosData& ball)
  {
    ball.absPos = Vector2<>(3.0, 0.5);
    ball.relativePos = Vector2<>(8.0, 0.5);
    ball.confidence = 1.0;
  }
};
MAKE_MODULE(SkillsBenchInputs)

// One cycle of the decision layer: behaviour combinator, foot selector,
// get-ball, kick and dribble skills, RRT path planning, move to pose and skill
// combinator, with the framework's steps around them.
static void BM_DecisionLayerCycle21Robots(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    std::string modules = "[main]\n";
    for(const char* provided : {"FrameInfo", "Gamestate", "PlayerRole", "RobotPose", "BallPos", "LocalBallPos",
                                "OtherRobots", "LocalOtherRobots", "BallPercept", "ForceData", "FieldDimensions",
                                "SkillKickParameters", "WalkingEngineOutput", "SupporterOutput"})
      modules += std::string("SkillsBenchInputs ") + provided + "\n";
    modules += "BehaviorCombinator SkillRequest\nBehaviorCombinator BeamRequest\n"
               "FootSelector ActiveFoot\nSkillGetBall SkillGetBallOutput\nSkillKick SkillKickOutput\n"
               "SkillDribble SkillDribbleOutput\nPathPlanning SafeWalkDirection\n"
               "SkillMoveToPos SkillMoveToPosOutput\nSkillCombinator MotionRequest\n";
    testsupport::ModuleHarness harness(modules);
    if(!harness.init())
    {
      state.SkipWithError("the decision layer could not be set up");
      return;
    }
    // Inits, configuration keys bound, pools reserved, and the framework's own
    // first-time allocations (step timings) behind us.
    harness.runCycles(200);
    const MotionRequest& motion = *harness.get<MotionRequest>();
    if(motion.motion != MotionId::WALK)
      state.SkipWithError("the supporter is not walking");
    benchsupport::requireNoAllocations(state, [&] {
      harness.runCycles(1);
      benchmark::DoNotOptimize(motion.walkRequest.translation.x);
    });
  });
}
BENCHMARK(BM_DecisionLayerCycle21Robots)->Unit(benchmark::kMicrosecond);
