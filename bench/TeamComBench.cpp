// Cost of team communication per cycle: the say codec on its own, and the
// whole chain (receiving two messages, demultiplexing, belief sharing,
// multiplexing, belief combination and building the next message) with the
// program's allocation counter. Neither may allocate: the chunk lists reuse
// their fields from cycle to cycle once they have grown to a cycle's size.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SayMessage.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/SayCodec.h"
#include "support/ModuleHarness.h"

namespace
{
// What player 3 said in a game: its ball and itself (header at (1.0, -2.0)).
const char* const teammateText = "vGabaaaaaaaaaaaaaaaa";
} // namespace

// Stands in for the parser, the body model and the world model; the heard
// messages are player 4's text and the robot's own from the last cycle.
MODULE(TeamComBenchInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(FallState)
  PROVIDES(HearMessage)
  PROVIDES(LocalRobotPose)
  PROVIDES(LocalBallPos)
  PROVIDES(LocalOtherRobots)
END_MODULE

class TeamComBenchInputs : public TeamComBenchInputsBase
{
public:
  std::string ownText; // set by the benchmark from the last SayMessage

  void update(FieldDimensions& field) override
  {
    field.fieldLength = 30.f;
    field.fieldWidth = 20.f;
  }
  void update(FrameInfo& frameInfo) override
  {
    frameInfo.timeMs += 20;
    frameInfo.time = frameInfo.timeMs / 1000.0;
  }
  void update(PlayerInfo& playerInfo) override
  {
    playerInfo.unum = 5;
    playerInfo.teamInt = 0;
  }
  void update(Gamestate&) override {}
  void update(FallState&) override {}
  void update(HearMessage& hearMessage) override
  {
    hearMessage.messages.resize(2);
    hearMessage.messages[0].text = teammateText;
    hearMessage.messages[0].direction = 0.1f;
    hearMessage.messages[1].text = ownText;
    hearMessage.messages[1].direction = 0.f;
  }
  void update(LocalRobotPose& pose) override
  {
    pose.pose = Pose2D(0.2, 0.1, 0.1);
    pose.confidence = 0.9;
  }
  void update(LocalBallPos& ball) override
  {
    ball.relativePos = Vector2<>(1.5, 0.3);
    ball.confidence = 0.8;
  }
  void update(LocalOtherRobots& robots) override
  {
    if(robots.opponents.empty())
      for(int number = 1; number <= 5; ++number)
      {
        OtherRobotsData::Robot robot;
        robot.unum = number;
        robot.pose = Pose2D(0.0, 2.0 * number, -1.0);
        robot.upright = Vector3<>(0.0, 0.0, 1.0);
        robot.confidence = 0.1 * number;
        robots.opponents.push_back(robot);
      }
  }
};
MAKE_MODULE(TeamComBenchInputs)

// Writing a full message through the codec's cursor and encoding it.
static void BM_SayCodecEncode(benchmark::State& state)
{
  SayCodec codec;
  BitField message(120);
  for(int i = 0; i < 120; i += 3)
    message.setBit(i, true);
  std::string text;
  text.reserve(32);
  benchsupport::requireNoAllocations(
    state,
    [&] {
      codec.reset();
      codec.write(message);
      codec.encode(text);
      benchmark::DoNotOptimize(text.data());
    },
    "encoding allocated");
}
BENCHMARK(BM_SayCodecEncode);

// Decoding a heard text and reading all of its bits.
static void BM_SayCodecDecode(benchmark::State& state)
{
  SayCodec codec;
  BitField message(120);
  const std::string text = "vGabK8_-qQzzP0aaCdeF";
  benchsupport::requireNoAllocations(
    state,
    [&] {
      codec.decode(text);
      codec.read(message);
      benchmark::DoNotOptimize(message.getBit(7));
    },
    "decoding allocated");
}
BENCHMARK(BM_SayCodecDecode);

// One cycle of the whole team communication of a robot that hears a
// teammate and itself, sends its ball and robots and speaks every cycle.
static void BM_TeamComCycle(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness("[main]\n"
                                       "TeamComBenchInputs FieldDimensions\nTeamComBenchInputs FrameInfo\n"
                                       "TeamComBenchInputs PlayerInfo\nTeamComBenchInputs Gamestate\n"
                                       "TeamComBenchInputs FallState\nTeamComBenchInputs HearMessage\n"
                                       "TeamComBenchInputs LocalRobotPose\nTeamComBenchInputs LocalBallPos\n"
                                       "TeamComBenchInputs LocalOtherRobots\n"
                                       "TeamComRecv TeamComInfo\nTeamComRecv TeamComDataIn\n"
                                       "TeamComDemux TC_BeliefShareIn\nTeamComDemux TC_FormationIn\n"
                                       "BeliefShare TC_BeliefShareOut\nBeliefShare TeamRobotPose\n"
                                       "BeliefShare TeamBallPos\nBeliefShare TeamOtherRobots\n"
                                       "BeliefShare GoalieBallPos\nBeliefShare ReceivedBallPos\n"
                                       "TeamComMux TeamComDataOut\n"
                                       "BeliefCombinator RobotPose\nBeliefCombinator BallPos\n"
                                       "BeliefCombinator OtherRobots\n"
                                       "TeamComSend SayMessage\n");
    if(!harness.init())
    {
      state.SkipWithError("team communication could not be set up");
      return;
    }
    TeamComBenchInputs& inputs = *harness.module<TeamComBenchInputs>();
    const SayMessage& say = *harness.get<SayMessage>();
    inputs.ownText = teammateText;
    const auto cycle = [&] {
      harness.runCycles(1);
      if(say.active)
        inputs.ownText.assign(say.message);
    };
    for(int i = 0; i < 200; ++i) // past the first 3 s of silence, lists at their size
      cycle();
    benchsupport::requireNoAllocations(
      state,
      [&] {
        cycle();
        benchmark::DoNotOptimize(say.message.data());
      },
      "a team-communication cycle allocated");
  });
}
BENCHMARK(BM_TeamComCycle)->Unit(benchmark::kMicrosecond);
