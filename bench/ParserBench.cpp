// Parse time of one realistic perception message: 22 joints, both foot force
// perceptors, gyroscope, accelerometer, a heard message and vision with flags,
// goal posts, the ball, 17 field lines and 10 other robots with all their
// parts (about 4 KB). Reports ns per message, MB/s and the heap allocations
// per message after warm-up, counted by the benchmark program's counting
// operator new (benchAllocationCount, ConfigBench.cpp).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/simulation/Parser.h"
#include "modules/simulation/ParserState.h"
#include "modules/simulation/PerceptionReader.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "support/ShippedFiles.h"

namespace
{
std::string realisticMessage(const char* now, const char* kneeAngle)
{
  std::string players;
  for(int id = 1; id <= 10; ++id)
  {
    char player[400];
    std::snprintf(player, sizeof(player),
                  " (P (team %s) (id %d) (head (pol %d.512 -21.347 -3.281)) (rlowerarm (pol %d.498 -20.983 -4.756))"
                  " (llowerarm (pol %d.531 -22.106 -4.702)) (rfoot (pol %d.601 -21.224 -7.915))"
                  " (lfoot (pol %d.588 -21.760 -7.863)))",
                  id <= 5 ? "Veltrunes" : "Opponents", id <= 5 ? id + 1 : id - 4, id, id, id, id, id);
    players += player;
  }
  return std::string("(time (now ") + now + "))(GS (sl 0) (sr 0) (t 44.120) (pm PlayOn))"
         "(hear 0.00 -14.93 kAq9Xb0CnQ3vW7zH1rLm)"
         "(GYR (n torso) (rt 0.198 -0.000 -0.000))(ACC (n torso) (a -0.000 -0.000 9.818))"
         "(HJ (n hj1) (ax -0.000))(HJ (n hj2) (ax -0.000))"
         "(See (G2R (pol 20.074 -11.213 0.611)) (G1R (pol 20.059 -5.289 0.600)) (F1R (pol 22.408 18.446 -1.385))"
         " (F2R (pol 22.422 -34.669 -1.292)) (B (pol 5.049 -8.419 -5.618))" +
         players +
         " (L (pol 8.137 -60.002 -3.862) (pol 11.180 54.885 -2.741)) (L (pol 22.375 -34.998 -1.293) (pol 22.387 "
         "18.130 -1.353)) (L (pol 22.378 18.173 -1.455) (pol 10.761 59.777 -2.608)) (L (pol 22.379 -35.191 -1.640) "
         "(pol 12.750 -60.030 -2.419)) (L (pol 18.466 1.288 -1.567) (pol 18.462 -17.474 -1.603)) (L (pol 18.475 "
         "1.038 -1.479) (pol 20.252 0.539 -1.558)) (L (pol 18.458 -17.749 -1.610) (pol 20.290 -16.573 -1.437)) (L "
         "(pol 7.052 -8.094 -4.274) (pol 6.777 1.739 -4.595)) (L (pol 6.775 1.750 -4.472) (pol 5.984 10.273 "
         "-5.084)) (L (pol 5.986 10.700 -5.207) (pol 4.833 15.163 -6.359)) (L (pol 4.839 14.857 -6.288) (pol "
         "3.650 10.616 -8.470)) (L (pol 3.651 10.712 -8.565) (pol 3.081 -8.381 -10.209)) (L (pol 3.079 -8.163 "
         "-9.997) (pol 3.648 -27.275 -8.362)) (L (pol 3.646 -27.366 -8.560) (pol 4.837 -31.756 -6.414)) (L (pol "
         "4.831 -31.628 -6.400) (pol 5.987 -26.936 -5.402)) (L (pol 5.985 -26.884 -5.336) (pol 6.772 -18.534 "
         "-4.608)) (L (pol 6.781 -18.420 -4.706) (pol 7.059 -8.156 -4.327)))"
         "(HJ (n raj1) (ax -90.000))(HJ (n raj2) (ax -12.500))(HJ (n raj3) (ax 0.000))(HJ (n raj4) (ax 30.000))"
         "(HJ (n laj1) (ax -90.000))(HJ (n laj2) (ax 12.500))(HJ (n laj3) (ax 0.000))(HJ (n laj4) (ax -30.000))"
         "(HJ (n rlj1) (ax -0.000))(HJ (n rlj2) (ax 0.000))(HJ (n rlj3) (ax 31.570))(HJ (n rlj4) (ax -60.214))"
         "(HJ (n rlj5) (ax 28.644))(FRP (n rf) (c 0.000 -0.008 -0.013) (f 0.001 -0.100 22.590))"
         "(HJ (n rlj6) (ax -0.000))(HJ (n llj1) (ax 0.000))(HJ (n llj2) (ax 0.000))(HJ (n llj3) (ax 31.570))"
         "(HJ (n llj4) (ax " + kneeAngle + "))(HJ (n llj5) (ax 28.644))"
         "(FRP (n lf) (c 0.000 -0.008 -0.013) (f -0.001 -0.099 22.590))(HJ (n llj6) (ax -0.000))";
}

void report(benchmark::State& benchmarkState, std::size_t messageSize, std::size_t allocations)
{
  benchmarkState.SetBytesProcessed(static_cast<int64_t>(benchmarkState.iterations()) *
                                   static_cast<int64_t>(messageSize));
  benchmarkState.counters["bytes/msg"] = static_cast<double>(messageSize);
  benchmarkState.counters["allocs/msg"] =
    static_cast<double>(allocations) / static_cast<double>(benchmarkState.iterations());
}
} // namespace

// The parser's execute step alone: per-message reset and parse.
static void BM_ParsePerceptionMessage(benchmark::State& benchmarkState)
{
  const std::string message = realisticMessage("52.440", "-60.214");
  PerceptionReader reader;
  ParserState state;
  state.ownTeamName = "Veltrunes";
  for(int i = 0; i < 10; ++i) // warm-up: the lists and the scanner buffer reach their size
  {
    state.startMessage();
    reader.parseMessage(message, state);
  }
  if(state.teammateParts.size() != 25 || state.opponentParts.size() != 25 || state.heardCount != 1 ||
     state.lines.size() != 17)
  {
    benchmarkState.SkipWithError("the benchmark message did not parse as expected");
    return;
  }

  const std::size_t allocationsBefore = benchAllocationCount();
  for(auto _ : benchmarkState)
  {
    state.startMessage();
    benchmark::DoNotOptimize(reader.parseMessage(message, state));
  }
  report(benchmarkState, message.size(), benchAllocationCount() - allocationsBefore);
}
BENCHMARK(BM_ParsePerceptionMessage);

// Stands in for the server connection in the cycle benchmark.
MODULE(BenchServerMessage)
  PROVIDES(ServerMessage)
END_MODULE

class BenchServerMessage : public BenchServerMessageBase
{
public:
  void update(ServerMessage& serverMessage) override { serverMessage.teamname = "Veltrunes"; }
};
MAKE_MODULE(BenchServerMessage)

namespace
{
// The parser as the framework runs it, fed by BenchServerMessage: per cycle
// its execute step and its thirteen updates.
class WholeParser
{
public:
  WholeParser() : harness("[main]\nBenchServerMessage ServerMessage\n" + testsupport::parserModules) {}

  bool init()
  {
    if(!harness.init())
      return false;
    harness.runCycles(1);
    parser = harness.module<Parser>();
    serverMessage = harness.get<ServerMessage>();
    frameInfo = harness.get<FrameInfo>();
    playerInfo = harness.get<PlayerInfo>();
    gamestate = harness.get<Gamestate>();
    linePercept = harness.get<SimSparkLinePercept>();
    ballPercept = harness.get<BallPerceptPolar>();
    flagPercept = harness.get<FlagPercept>();
    goalPercept = harness.get<GoalPercept>();
    robotPartPercept = harness.get<RobotPartPercept>();
    sensorData = harness.get<SensorData>();
    forceData = harness.get<ForceData>();
    fsrData = harness.get<FSRData>();
    hearMessage = harness.get<HearMessage>();
    jointData = harness.get<JointData>();
    return true;
  }

  // The server message's text is assigned into its capacity, as the connection does.
  void cycle(const std::string& message)
  {
    serverMessage->message.assign(message);
    parser->execute();
    parser->update(*frameInfo);
    parser->update(*playerInfo);
    parser->update(*gamestate);
    parser->update(*linePercept);
    parser->update(*ballPercept);
    parser->update(*flagPercept);
    parser->update(*goalPercept);
    parser->update(*robotPartPercept);
    parser->update(*sensorData);
    parser->update(*forceData);
    parser->update(*fsrData);
    parser->update(*hearMessage);
    parser->update(*jointData);
  }

  testsupport::ModuleHarness harness;
  Parser* parser = nullptr;
  ServerMessage* serverMessage = nullptr;
  FrameInfo* frameInfo = nullptr;
  PlayerInfo* playerInfo = nullptr;
  Gamestate* gamestate = nullptr;
  SimSparkLinePercept* linePercept = nullptr;
  BallPerceptPolar* ballPercept = nullptr;
  FlagPercept* flagPercept = nullptr;
  GoalPercept* goalPercept = nullptr;
  RobotPartPercept* robotPartPercept = nullptr;
  SensorData* sensorData = nullptr;
  ForceData* forceData = nullptr;
  FSRData* fsrData = nullptr;
  HearMessage* hearMessage = nullptr;
  JointData* jointData = nullptr;
};
} // namespace

// A whole parser cycle as the framework runs it: execute and the thirteen
// updates. Two messages alternate so that the joint angles change.
static void BM_ParserCycle(benchmark::State& benchmarkState)
{
  const std::string messages[2] = {realisticMessage("52.440", "-60.214"), realisticMessage("52.460", "-60.302")};
  std::string output;
  testsupport::ModuleHarness::captureOutput([&] {
    WholeParser parser;
    if(!parser.init())
    {
      benchmarkState.SkipWithError("the parser could not be set up");
      return;
    }
    const RobotPartPercept& robotPartPercept = *parser.robotPartPercept;
    const HearMessage& hearMessage = *parser.hearMessage;
    const FlagPercept& flagPercept = *parser.flagPercept;
    int next = 0;
    auto cycle = [&] {
      parser.cycle(messages[next]);
      next ^= 1;
    };
    for(int i = 0; i < 10; ++i)
      cycle();
    if(robotPartPercept.teammates.size() != 25 || hearMessage.messages.size() != 1 || flagPercept.flags.size() != 2)
    {
      benchmarkState.SkipWithError("the benchmark messages did not parse as expected");
      return;
    }
    const std::size_t allocationsBefore = benchAllocationCount();
    for(auto _ : benchmarkState)
      cycle();
    report(benchmarkState, messages[0].size(), benchAllocationCount() - allocationsBefore);
  });
}
BENCHMARK(BM_ParserCycle);

namespace
{
// The recorded messages of the real server (vision every third message, the
// flags and goal posts in view changing as the head turns), each followed by
// none to three heard messages of up to 20 characters, so that the number of
// heard messages changes from cycle to cycle as well.
std::vector<std::string> recordedMessagesWithHearing()
{
  static const char* const said[] = {"kAq9Xb0CnQ3vW7zH1rLm", "short", "p7r2Xc9LmQ0aZ5yV8bN1"};
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  for(std::size_t i = 0; i < messages.size(); ++i)
    for(std::size_t k = 0; k < i % 4; ++k)
      messages[i] += std::string("(hear 0.00 ") + (k == 1 ? "self" : "-14.93") + " " + said[k] + ")";
  return messages;
}
} // namespace

// A whole parser cycle (execute and every update) over the recorded messages
// with varying hearing, one message per iteration. After one pass through all
// of them, neither the steady nor the changing sets of flags, goal posts and
// heard messages may allocate.
static void BM_ParserCycleRecordedMessages(benchmark::State& benchmarkState)
{
  const std::vector<std::string> messages = recordedMessagesWithHearing();
  if(messages.size() < 100)
  {
    benchmarkState.SkipWithError("no recorded perception messages in tests/data");
    return;
  }
  testsupport::ModuleHarness::captureOutput([&] {
    WholeParser parser;
    if(!parser.init())
    {
      benchmarkState.SkipWithError("the parser could not be set up");
      return;
    }
    const FlagPercept& flagPercept = *parser.flagPercept;
    const GoalPercept& goalPercept = *parser.goalPercept;
    const HearMessage& hearMessage = *parser.hearMessage;
    std::size_t next = 0;
    std::size_t landmarkCountChanges = 0;
    std::size_t hearingChanges = 0;
    std::size_t lastFlagCount = 0;
    std::size_t lastHeardCount = 0;
    auto cycle = [&] {
      parser.cycle(messages[next]);
      next = (next + 1) % messages.size();
      landmarkCountChanges += flagPercept.flags.size() + goalPercept.polarPosts.size() != lastFlagCount;
      lastFlagCount = flagPercept.flags.size() + goalPercept.polarPosts.size();
      hearingChanges += hearMessage.messages.size() != lastHeardCount;
      lastHeardCount = hearMessage.messages.size();
    };
    parser.serverMessage->message.reserve(65536);
    for(std::size_t i = 0; i < messages.size(); ++i)
      cycle();
    if(landmarkCountChanges == 0 || hearingChanges == 0)
    {
      benchmarkState.SkipWithError("the recorded messages did not change the seen landmarks or the hearing");
      return;
    }
    std::size_t bytes = 0;
    const std::size_t allocationsBefore = benchAllocationCount();
    for(auto _ : benchmarkState)
    {
      bytes += messages[next].size();
      cycle();
    }
    const std::size_t allocations = benchAllocationCount() - allocationsBefore;
    report(benchmarkState, bytes / static_cast<std::size_t>(benchmarkState.iterations()), allocations);
    if(allocations != 0)
      benchmarkState.SkipWithError("a parser cycle allocated after one pass through the recorded messages");
  });
}
BENCHMARK(BM_ParserCycleRecordedMessages);
