// The simple head motion (module SimpleHeadMotion) through the real controller.

#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Each test builds its harness with start(), places the ball with ball() and runs single cycles at
// a chosen time. The head request is then compared with the angles towards the ball. Time matters
// because the controller alternates between watching the ball and scanning within windows of 2048
// ms.
class HeadSimpleMotionTest : public ::testing::Test
{
protected:
  void start(bool withPlayerInfo = true)
  {
    // make_unique builds the new harness before the assignment frees the old one, so without this
    // reset a second start() would have two alive at once.
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>("[main]\nSimpleHeadMotion HeadMotionRequest\n");
    harness->setDefaults<FrameInfo, BallPercept, BallPos>();
    harness->set<MotionRequest>().motion = MotionId::WALK;
    if(withPlayerInfo)
      harness->set<PlayerInfo>().unum = 3;
    ASSERT_TRUE(harness->init());
  }

  void ball(double x, double y, bool seen)
  {
    harness->fed<BallPos>().relativePos = Vector2<>(x, y);
    harness->fed<BallPercept>().updated = seen;
  }

  const HeadMotionRequest& cycle(int timeMs)
  {
    harness->fed<FrameInfo>().timeMs = timeMs;
    harness->runCycles(1);
    return *harness->get<HeadMotionRequest>();
  }

  // Pan is the ball's bearing, and tilt is negative and nears -pi/2 with growing distance. A ball
  // at (1, 1) gives pan 0.785 and tilt -1.263.
  static bool looksAt(const HeadMotionRequest& head, double x, double y)
  {
    const double distance = std::sqrt(x * x + y * y);
    return std::abs(head.pan - std::atan2(y, x)) < 1e-6 && std::abs(head.tilt + std::atan2(distance, 0.45)) < 1e-6;
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(HeadSimpleMotionTest, StraightDuringOtherMotions)
{
  struct Case
  {
    int motion;
    int specialAction;
  };
  const Case cases[] = {{MotionId::DEAD, 0}, {MotionId::KICK_9, 0}, {MotionId::SPECIAL_ACTION, 3},
                        {MotionId::KICK_RIGHT, 0}, {MotionId::GOALIE_MOTION, 0}, {18, 0}};
  start();
  // Watching this ball would turn pan to pi/4, so a pan of 0 shows that the motion keeps the head
  // straight.
  ball(1.0, 1.0, true);
  for(const Case& c : cases)
  {
    harness->fed<MotionRequest>().motion = c.motion;
    harness->fed<MotionRequest>().specialActionRequest = c.specialAction;
    const HeadMotionRequest& head = cycle(1000);
    EXPECT_EQ(head.pan, 0.0) << c.motion;
    EXPECT_EQ(head.tilt, 0.0) << c.motion;
  }
  // Walk, stand and the stand special action look around.
  for(const Case& c : {Case{MotionId::WALK, 3}, Case{MotionId::STAND, 3}, Case{MotionId::SPECIAL_ACTION, 0}})
  {
    harness->fed<MotionRequest>().motion = c.motion;
    harness->fed<MotionRequest>().specialActionRequest = c.specialAction;
    // Action 3 kept the head straight above, but it counts only together with SPECIAL_ACTION;
    // under WALK and STAND it has no effect.
    EXPECT_NE(cycle(1000).pan, 0.0) << c.motion;
  }
}

TEST_F(HeadSimpleMotionTest, BallSeenInTheFirstCycleIsWatched)
{
  start();
  ball(1.0, 0.0, true);
  // 5000 mod 2048 = 904 < 1600: within the look time of a ball 1 m away.
  EXPECT_TRUE(looksAt(cycle(5000), 1.0, 0.0));
  ball(1.0, 1.0, true);
  EXPECT_TRUE(looksAt(cycle(5000), 1.0, 1.0));
  // 2047 mod 2048 is past the look time of 1600 ms: scan.
  const HeadMotionRequest& head = cycle(2047);
  // The phase is about 3.214, which gives pan -0.113 and tilt -0.449. The factor must be 6.28:
  // with 2 * M_PI the phase would be off by 0.0016, far beyond the tolerance.
  const double phase = 2047 * 6.28 / 4000;
  EXPECT_NEAR(head.pan, M_PI / 2 * std::sin(phase), 1e-9);
  EXPECT_NEAR(head.tilt, 0.3 * std::cos(phase) - 0.15, 1e-9);
}

// At 1 m the 2 s are cut to 1600 ms, and 1600 itself already scans. At 2.5 m 500 ms remain, tested
// in the second window. At 3.5 m the time is negative, so even 0 ms scans.
TEST_F(HeadSimpleMotionTest, LookTimeShrinksWithDistance)
{
  struct Case
  {
    double distance;
    int timeMs;
    bool looks;
  };
  // Look time (3 - distance) s, at most 1.6 s of every 2048 ms.
  const Case cases[] = {{1.0, 1599, true}, {1.0, 1600, false}, {2.0, 999, true}, {2.0, 1001, false},
                        {2.5, 2048 + 499, true}, {2.5, 2048 + 501, false}, {3.5, 0, false}};
  start();
  for(const Case& c : cases)
  {
    ball(c.distance, 0.0, true);
    EXPECT_EQ(looksAt(cycle(c.timeMs), c.distance, 0.0), c.looks) << c.distance << " m at " << c.timeMs;
  }
}

TEST_F(HeadSimpleMotionTest, LostBallIsScannedFor)
{
  start();
  ball(0.5, 0.0, true);
  // The time stays at 100 ms, inside the look time, so only the seen ratio can end the watching
  // later on. The many cycles bring it close to 1.
  for(int i = 0; i < 1500; ++i)
    cycle(100);
  ball(0.5, 0.0, false);
  // The seen ratio falls by 2 % per cycle: from about 1 it passes 0.01 after 228 cycles.
  for(int i = 1; i <= 227; ++i)
    ASSERT_TRUE(looksAt(cycle(100), 0.5, 0.0)) << i;
  // 0.98^227 is 0.01019 and 0.98^228 is 0.00999, so this cycle is the first below the threshold.
  EXPECT_FALSE(looksAt(cycle(100), 0.5, 0.0));
}

TEST_F(HeadSimpleMotionTest, GoalieWatchesTheBallAtAnyDistance)
{
  start();
  harness->fed<PlayerInfo>().unum = 1;
  // The ball is 6.3 m away and 1900 ms is past the longest look time, so a field player would scan
  // on both counts.
  ball(6.0, -2.0, true);
  EXPECT_TRUE(looksAt(cycle(1900), 6.0, -2.0));

  // A field player, and a process without PlayerInfo, scan.
  harness->fed<PlayerInfo>().unum = 2;
  EXPECT_FALSE(looksAt(cycle(1900), 6.0, -2.0));
  start(false);
  // start() has built a new harness, so the ball has to be fed again.
  ball(6.0, -2.0, true);
  EXPECT_FALSE(looksAt(cycle(1900), 6.0, -2.0));
}

TEST_F(HeadSimpleMotionTest, GoalieWithoutSightingsScans)
{
  start();
  harness->fed<PlayerInfo>().unum = 1;
  ball(1.0, 0.0, false);
  // At 100 ms and 1 m even a field player would watch a seen ball. The goalie is freed from the
  // limits on distance and time, not from the need for sightings.
  EXPECT_FALSE(looksAt(cycle(100), 1.0, 0.0));
}
