// The playing agent over a recorded game: the shipped module configuration
// answers a real server's perceptions of a player walking to the ball and
// playing it with the same effector messages, byte for byte, as the agent
// did when the recording's digests were taken. A change that should only make
// the cycle cheaper must leave every answer as it was.

#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "support/PlayingReplay.h"
#include "support/ShippedFiles.h"
#include "support/TestPaths.h"

namespace
{
constexpr const char* recording = "tests/data/game-walk-to-ball.txt.gz";
// One FNV-1a digest (16 hex digits) of the agent's answer per recorded message after the first.
constexpr const char* digests = "tests/data/game-walk-to-ball.answers.txt";
// Where a run that differs leaves its own digests, to compare or, after a deliberate change of behaviour, to ship.
constexpr const char* actualDigests = "game-walk-to-ball.answers.actual.txt";

// While not 0, what time() reports: see the definition below.
std::atomic<std::time_t> frozenClock{0};

std::string hex(std::uint64_t value)
{
  char text[17];
  std::snprintf(text, sizeof(text), "%016" PRIx64, value);
  return text;
}
} // namespace

// The path planner seeds the C library's generator from time() when it starts,
// and the agent's choice of when to speak draws from that generator. This
// program's time() can be held at one reading, so that every run of the
// recorded game draws the same numbers; unheld it reads the wall clock.
extern "C" std::time_t time(std::time_t* result) noexcept
{
  std::time_t now = frozenClock.load();
  if(now == 0)
  {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    now = wall.tv_sec;
  }
  if(result)
    *result = now;
  return now;
}

TEST(RecordedGame, AnswersEveryMessageAsTheDigestsRecord)
{
  const std::vector<std::string> messages = testsupport::recordedPerceptions(recording);
  ASSERT_GT(messages.size(), 500u);
  const std::vector<std::string> expected = testsupport::recordedPerceptions(digests);

  // 2026-12-13, the day the digests were taken (any fixed reading would do).
  frozenClock = 1797120000;
  struct Thaw
  {
    ~Thaw() { frozenClock = 0; }
  } thaw;
  testsupport::PlayingReplay replay(messages);
  ASSERT_TRUE(replay.start()) << replay.error();

  std::vector<std::string> actual;
  std::size_t differing = 0;
  for(std::size_t i = 1; i < replay.size(); ++i)
  {
    const std::string& answer = replay.answer(i);
    ASSERT_FALSE(answer.empty()) << "message " << i << " was not answered";
    ASSERT_EQ(answer.compare(answer.size() - 5, 5, "(syn)"), 0) << answer;
    actual.push_back(hex(testsupport::fnv1a64(answer)));
    if((i > expected.size() || actual.back() != expected[i - 1]) && differing++ == 0)
      ADD_FAILURE() << "first different answer, to message " << i << ":\n" << answer;
  }
  EXPECT_EQ(expected.size(), actual.size()) << "one digest per message after the first";
  EXPECT_EQ(differing, 0u) << "answers differ from the digests; this run's are in " << actualDigests;
  if(differing > 0 || expected.size() != actual.size())
  {
    std::ofstream out(actualDigests);
    for(const std::string& line : actual)
      out << line << '\n';
  }
}
