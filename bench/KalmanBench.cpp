// Cost of the filter-based world-model modules per cycle, with the program's
// allocation counter: both ball locators, the opponent tracker with eleven
// opponents in view and the world ball model with ten teammates' reports.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/modeling/AgentLocator.h"
#include "modules/modeling/BallLocator.h"
#include "modules/modeling/BallLocator2.h"
#include "modules/modeling/WorldModelProvider.h"
#include "support/ModuleHarness.h"

// Stands in for the perception parser, the body model, the self-localiser and
// team communication. The percepts are filled once; the benchmarks change
// what a cycle needs to stay busy.
MODULE(KalmanBenchInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(JointData)
  PROVIDES(Odometry)
  PROVIDES(UprightVec)
  PROVIDES(FallState)
  PROVIDES(GroundContactState)
  PROVIDES(BallPercept)
  PROVIDES(BallPerceptPolar)
  PROVIDES(RobotPartPercept)
  PROVIDES(Groundtruth)
  PROVIDES(RobotPose)
  PROVIDES(LocalRobotPose)
  PROVIDES(ReceivedBallPos)
  PROVIDES(LocalBallPos)
END_MODULE

class KalmanBenchInputs : public KalmanBenchInputsBase
{
public:
  void update(FieldDimensions& field) override
  {
    field.fieldLength = 30.f;
    field.fieldWidth = 20.f;
    field.borderStripWidth = 1.f;
    field.lineWidth = 0.05f;
  }
  void update(FrameInfo& frameInfo) override
  {
    frameInfo.timeMs += 20;
    frameInfo.time = frameInfo.timeMs / 1000.0;
  }
  void update(PlayerInfo& playerInfo) override { playerInfo.unum = 1; }
  void update(Gamestate& gamestate) override { gamestate.playmodeInt = playOn; }
  void update(JointData&) override {}
  void update(Odometry&) override {}
  void update(UprightVec&) override {}
  void update(FallState&) override {}
  void update(GroundContactState&) override {}
  void update(BallPercept& ballPercept) override
  {
    ballPercept.updated = true;
    ballPercept.pos = Vector3<>(2.0, 0.5, 0.0);
  }
  void update(BallPerceptPolar& ballPerceptPolar) override { ballPerceptPolar.seen = true; }
  void update(RobotPartPercept& percept) override
  {
    // Eleven opponents, head and both feet each.
    if(percept.opponents.empty())
      for(int number = 1; number <= 11; ++number)
        for(int kind : {0, 3, 4})
        {
          RobotPartPerceptPart part;
          part.playerId = number;
          part.kind = kind;
          part.distance = 2.f + static_cast<float>(number);
          part.horizontalAngle = static_cast<float>(10 * number - 60);
          part.verticalAngle = -5.f;
          percept.opponents.push_back(part);
        }
  }
  void update(Groundtruth&) override {}
  void update(RobotPose& pose) override { pose.pose = Pose2D(0.6, -4.0, 2.0); }
  void update(LocalRobotPose& pose) override { pose.pose = Pose2D(0.6, -4.0, 2.0); }
  void update(ReceivedBallPos&) override {}
  void update(LocalBallPos& ball) override { ball.confidence = 1.0; }
};
MAKE_MODULE(KalmanBenchInputs)

namespace
{
const char* const inputLines = "[main]\n"
                               "KalmanBenchInputs FieldDimensions\nKalmanBenchInputs FrameInfo\n"
                               "KalmanBenchInputs PlayerInfo\nKalmanBenchInputs Gamestate\n"
                               "KalmanBenchInputs JointData\nKalmanBenchInputs Odometry\n"
                               "KalmanBenchInputs UprightVec\nKalmanBenchInputs FallState\n"
                               "KalmanBenchInputs GroundContactState\nKalmanBenchInputs BallPercept\n"
                               "KalmanBenchInputs BallPerceptPolar\nKalmanBenchInputs RobotPartPercept\n"
                               "KalmanBenchInputs Groundtruth\nKalmanBenchInputs RobotPose\n"
                               "KalmanBenchInputs LocalRobotPose\nKalmanBenchInputs ReceivedBallPos\n";

// Sends standard output to /dev/null while it lives: the opponent tracker
// prints every listed opponent in every cycle.
class SilentStdout
{
public:
  SilentStdout()
  {
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if(null >= 0)
    {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  ~SilentStdout()
  {
    std::fflush(stdout);
    if(saved >= 0)
    {
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
  }
  SilentStdout(const SilentStdout&) = delete;
  SilentStdout& operator=(const SilentStdout&) = delete;

private:
  int saved = -1;
};
} // namespace

// One cycle of the two-filter ball locator with the ball seen in every
// other cycle: prediction with odometry and field clamp, correction in polar
// coordinates, and both ball updates.
static void BM_BallLocator2Cycle(benchmark::State& state)
{
  SilentStdout silent;
  testsupport::ModuleHarness harness(std::string(inputLines) + "BallLocator2 BallPos\nBallLocator2 LocalBallPos\n");
  if(!harness.init())
  {
    state.SkipWithError("the ball locator could not be set up");
    return;
  }
  harness.runCycles(1); // init and a first step
  BallLocator2& locator = *harness.module<BallLocator2>();
  BallPos& ballPos = *harness.get<BallPos>();
  LocalBallPos& localBallPos = *harness.get<LocalBallPos>();
  BallPercept& percept = *harness.get<BallPercept>();
  FrameInfo& frameInfo = *harness.get<FrameInfo>();
  benchsupport::requireNoAllocations(state, [&] {
    frameInfo.timeMs += 20;
    percept.updated = !percept.updated;
    locator.execute();
    locator.update(ballPos);
    locator.update(localBallPos);
    benchmark::DoNotOptimize(ballPos.relativePos);
  });
}
BENCHMARK(BM_BallLocator2Cycle)->Unit(benchmark::kMicrosecond);

// One cycle of the axis-tracker ball locator with the ball seen in every
// other cycle.
static void BM_BallLocatorCycle(benchmark::State& state)
{
  SilentStdout silent;
  testsupport::ModuleHarness harness(std::string(inputLines) + "BallLocator BallPos\nBallLocator LocalBallPos\n");
  if(!harness.init())
  {
    state.SkipWithError("the ball locator could not be set up");
    return;
  }
  harness.runCycles(1);
  BallLocator& locator = *harness.module<BallLocator>();
  BallPos& ballPos = *harness.get<BallPos>();
  LocalBallPos& localBallPos = *harness.get<LocalBallPos>();
  BallPerceptPolar& percept = *harness.get<BallPerceptPolar>();
  benchsupport::requireNoAllocations(state, [&] {
    percept.seen = !percept.seen;
    locator.execute();
    locator.update(ballPos);
    locator.update(localBallPos);
    benchmark::DoNotOptimize(ballPos.relativePos);
  });
}
BENCHMARK(BM_BallLocatorCycle)->Unit(benchmark::kMicrosecond);

// One cycle of the opponent tracker with eleven opponent heads in view:
// eleven filter steps, both list updates and the printed line per opponent.
static void BM_AgentLocatorCycle11Opponents(benchmark::State& state)
{
  SilentStdout silent;
  testsupport::ModuleHarness harness(std::string(inputLines) +
                                     "AgentLocator OtherRobots\nAgentLocator LocalOtherRobots\n");
  if(!harness.init())
  {
    state.SkipWithError("the opponent tracker could not be set up");
    return;
  }
  harness.runCycles(1); // the tracks and lists reach their size
  AgentLocator& locator = *harness.module<AgentLocator>();
  OtherRobots& otherRobots = *harness.get<OtherRobots>();
  LocalOtherRobots& localOtherRobots = *harness.get<LocalOtherRobots>();
  state.counters["opponents"] = static_cast<double>(otherRobots.opponents.size());
  benchsupport::requireNoAllocations(state, [&] {
    locator.execute();
    locator.update(otherRobots);
    locator.update(localOtherRobots);
    benchmark::DoNotOptimize(otherRobots.opponents.data());
  });
}
BENCHMARK(BM_AgentLocatorCycle11Opponents)->Unit(benchmark::kMicrosecond);

// One cycle of the world ball model with a new report from each of the ten
// teammates: ten predict-and-correct steps of the range-checked filter.
static void BM_WorldModelProviderCycle10Reports(benchmark::State& state)
{
  SilentStdout silent;
  testsupport::ModuleHarness harness(std::string(inputLines) +
                                     "KalmanBenchInputs LocalBallPos\nWorldModelProvider WorldBallPos\n");
  if(!harness.init())
  {
    state.SkipWithError("the world ball model could not be set up");
    return;
  }
  harness.runCycles(1);
  WorldModelProvider& provider = *harness.module<WorldModelProvider>();
  WorldBallPos& worldBallPos = *harness.get<WorldBallPos>();
  ReceivedBallPos& received = *harness.get<ReceivedBallPos>();
  FrameInfo& frameInfo = *harness.get<FrameInfo>();
  for(std::size_t number = 2; number <= 11; ++number)
    received.ball[number].absPos = Vector2<>(static_cast<double>(number) - 6.0, 1.0);
  benchsupport::requireNoAllocations(state, [&] {
    frameInfo.timeMs += 20;
    for(std::size_t number = 2; number <= 11; ++number)
      received.timeReceived[number] = frameInfo.timeMs - static_cast<int>(number);
    provider.execute();
    provider.update(worldBallPos);
    benchmark::DoNotOptimize(worldBallPos.absPos);
  });
}
BENCHMARK(BM_WorldModelProviderCycle10Reports)->Unit(benchmark::kMicrosecond);
