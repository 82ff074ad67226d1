// The whole playing agent, one server cycle per iteration: the shipped module
// configuration with its plugins, fed over a loopback socket with the
// perceptions recorded from the real server for a player walking to the ball
// and playing it (tests/data/game-walk-to-ball.txt.gz). An iteration writes
// the next message into the socket, runs the cycle (receive, parse, model,
// behave, move, write the effector text, send) and reads the answer. The
// agent has seen every recorded message once before the measurement; from
// then on a cycle must not allocate.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "support/PlayingReplay.h"
#include "support/ShippedFiles.h"

static void BM_PlayingCycle(benchmark::State& state)
{
  const std::vector<std::string> messages = testsupport::recordedPerceptions("tests/data/game-walk-to-ball.txt.gz");
  testsupport::PlayingReplay replay(messages);
  if(!replay.start())
  {
    state.SkipWithError(replay.error().c_str());
    return;
  }
  for(std::size_t i = 1; i < replay.size(); ++i)
    replay.answer(i);

  std::size_t next = 1, unanswered = 0;
  benchsupport::requireNoAllocations(
      state,
      [&] {
        unanswered += replay.answer(next).empty();
        next = next + 1 < replay.size() ? next + 1 : 1;
      },
      "the playing cycle allocated after every recorded message had passed once");
  if(unanswered > 0)
    state.SkipWithError("the agent left messages unanswered");
}
BENCHMARK(BM_PlayingCycle)->Unit(benchmark::kMicrosecond);
