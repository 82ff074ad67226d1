// The joint-speed kicks (module KickMotion) through the real controller.

#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Joints a kick drives and the speed signs of the even kicks 2, 4, 6, 8.
const int kickJoints[8] = {2, 6, 11, 12, 14, 17, 18, 20};
const int evenPatterns[4][8] = {
  /* 2 */ {-1, -1, +1, +1, 0, -1, -1, +1},
  /* 4 */ {-1, -1, +1, +1, 0, -1, -1, +1},
  /* 6 */ {-1, -1, +1, 0, 0, -1, 0, +1},
  /* 8 */ {-1, -1, -1, +1, 0, 0, -1, +1},
};

/** Speed sign of a joint for a kick; an odd kick mirrors the even one before it. */
int sign(int kick, int joint)
{
  const int* pattern = evenPatterns[(kick - 2) / 2];
  int source = joint;
  int flip = 1;
  if(kick % 2 == 1 && joint >= 10)
  {
    // Left leg entry 10 + i and right leg entry 16 + i exchange; the second leg joints change sign.
    source = joint < 16 ? joint + 6 : joint - 6;
    if(joint == 11 || joint == 17)
      flip = -1;
  }
  for(int k = 0; k < 8; ++k)
    if(kickJoints[k] == source)
      return flip * pattern[k];
  return 0;
}

class SpeedKickTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness.setDefaults<FrameInfo, MotionRequest>();
    harness.enableLog();
    ASSERT_TRUE(harness.init());
  }

  /** One cycle at the given time with the given request; returns the log. */
  std::string cycle(int timeMs, int motion, double kickSpeed = 1.0)
  {
    harness.fed<FrameInfo>().timeMs = timeMs;
    harness.fed<MotionRequest>().motion = motion;
    harness.fed<MotionRequest>().kickSpeed = kickSpeed;
    return ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  }

  void expectKick(int kick, double speed, const std::string& when)
  {
    const KickMotionOutput& out = output();
    ASSERT_TRUE(out.active) << when;
    for(int i = 0; i < 22; ++i)
    {
      EXPECT_FLOAT_EQ(out.joints[i].speed, static_cast<float>(sign(kick, i) * speed)) << when << ", joint " << i;
      EXPECT_EQ(out.joints[i].hardness, 0.f) << when << ", joint " << i;
      EXPECT_EQ(out.joints[i].angle, 0.f) << when << ", joint " << i;
    }
  }

  const KickMotionOutput& output() const { return *harness.get<KickMotionOutput>(); }

  ModuleHarness harness{"[main]\nKickMotion KickMotionOutput\n"};
};
} // namespace

TEST_F(SpeedKickTest, Kick9ThenARequestChangeWithinTheWindow)
{
  EXPECT_NE(cycle(1000, 9, 2.5).find("[KickMotion] kick type 9\n"), std::string::npos);
  expectKick(9, 2.5, "start");
  const KickMotionOutput& out = output();
  EXPECT_FLOAT_EQ(out.joints[2].speed, -2.5f);
  EXPECT_FLOAT_EQ(out.joints[14].speed, 2.5f);
  EXPECT_EQ(out.joints[11].speed, 0.f);

  // 20 ms later the request is kick 2 with another speed: kick 9 goes on unchanged.
  EXPECT_NE(cycle(1020, 2, 1.0).find("[KickMotion] kick continued 9\n"), std::string::npos);
  expectKick(9, 2.5, "within the window");
  EXPECT_NE(cycle(1029, 2, 1.0).find("[KickMotion] kick continued 9\n"), std::string::npos);
  // 30 ms after the start kick 2 starts.
  EXPECT_NE(cycle(1030, 2, 1.0).find("[KickMotion] kick type 2\n"), std::string::npos);
  expectKick(2, 1.0, "restart");
}

TEST_F(SpeedKickTest, EveryKickPattern)
{
  int now = 1000;
  for(int kick = 2; kick <= 9; ++kick)
  {
    now += 40;
    cycle(now, kick, 0.5);
    expectKick(kick, 0.5, "kick " + std::to_string(kick));
  }
}

TEST_F(SpeedKickTest, EndsAtTheFirstCycleAfterTheWindowWithoutRequest)
{
  cycle(1000, 9);
  cycle(1020, MotionId::WALK);
  EXPECT_TRUE(output().active);
  const std::string log = cycle(1040, MotionId::WALK);
  EXPECT_FALSE(output().active);
  EXPECT_EQ(log.find("[KickMotion]"), std::string::npos) << log;
  // A continuous request keeps it going without a gap.
  for(int t = 1060; t <= 1200; t += 20)
  {
    cycle(t, 3);
    EXPECT_TRUE(output().active) << t;
  }
  // Non-kick motions never start one.
  for(int motion : std::initializer_list<int>{MotionId::WALK, MotionId::SPECIAL_ACTION, MotionId::KICK_RIGHT, MotionId::DEAD, 18, -1})
  {
    cycle(2000 + 100 * motion, motion);
    EXPECT_FALSE(output().active) << motion;
  }
}

TEST_F(SpeedKickTest, NoKickWithinTheFirst29Ms)
{
  for(int t : {0, 10, 29})
  {
    EXPECT_EQ(cycle(t, 9).find("[KickMotion]"), std::string::npos) << t;
    EXPECT_FALSE(output().active) << t;
  }
  cycle(30, 9);
  expectKick(9, 1.0, "at 30 ms");
}

TEST_F(SpeedKickTest, ClockGoingBackEndsTheWindow)
{
  cycle(5000, 9);
  // A restarted server: the time is smaller than the start; the request decides again.
  cycle(100, MotionId::WALK);
  EXPECT_FALSE(output().active);
  cycle(120, 4, 2.0);
  expectKick(4, 2.0, "after the clock went back");
}
