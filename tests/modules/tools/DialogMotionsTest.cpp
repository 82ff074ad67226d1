/*
 * Runs the DialogAgentMotion and RaiseArm modules one at a time in a harness whose inputs are
 * written by the test. A test changes the fed records, runs cycles and reads the resulting motion
 * or joint request. The fixtures move the clock on after a cycle, by 100 ms for the first module
 * and 20 ms for the second, so the cycle counts in the tests are time spans and must change
 * together with those steps. A first cycle therefore still sees the start time.
 */
#include "ToolsFeeds.h"

#include "framework/DebugRegistry.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "modules/simulation/representations/JointId.h"
#include "modules/tools/DialogAgentMotion.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Common.h"

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
class DialogAgentMotionTest : public ::testing::Test
{
protected:
  // Feeds and configuration file are put in place before init(), so the module finds them when it
  // starts. A failed assertion here leaves start() but not the calling test.
  void start(bool enabled)
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"DialogAgentMotion MotionRequest"}));
    feed<HeadMotionRequest, FrameInfo, ButtonState, FallState, Odometry>(*harness, fillDefaults);
    harness->writeFile("config/DialogAgentMotion.cfg", enabled ? "enable_motion=1\n" : "enable_motion=0\n");
    ASSERT_TRUE(harness->init());
  }

  /** One cycle 100 ms after the last. */
  void cycle(int count = 1)
  {
    for(int i = 0; i < count; ++i)
    {
      harness->runCycles(1);
      advanceTime(*harness, 100);
    }
  }

  const MotionRequest& request() { return *harness->get<MotionRequest>(); }
  int state() { return harness->module<DialogAgentMotion>()->getTurnState(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(DialogAgentMotionTest, ChestReleasePausesAndFallsOnlyMatterWhenEnabled)
{
  start(false);
  setFall(*harness, FallOrientation::fallenForwards);
  cycle();
  EXPECT_EQ(request().motion, MotionId::STAND); // disabled: always stand

  const int timeMs = harness->fed<FrameInfo>().timeMs; // the clock goes on
  // The old harness is destroyed first; assigning the new one in start() would otherwise build it
  // while the old one still exists.
  harness.reset();
  start(true);
  setTime(*harness, timeMs);
  harness->fed<ButtonState>().chest = true;
  // Holding the button for several cycles must not pause; the change from pressed to released
  // does.
  cycle(3);
  EXPECT_FALSE(harness->module<DialogAgentMotion>()->isPaused());
  harness->fed<ButtonState>().chest = false;
  cycle();
  EXPECT_TRUE(harness->module<DialogAgentMotion>()->isPaused());
  setFall(*harness, FallOrientation::fallenBackwards);
  cycle();
  EXPECT_NE(request().motion, MotionId::SPECIAL_ACTION); // paused: no stand-up

  // A second press and release ends the pause. The fall is still being fed, so the stand-up
  // request appears in the cycle of the release.
  harness->fed<ButtonState>().chest = true;
  cycle();
  harness->fed<ButtonState>().chest = false;
  cycle();
  EXPECT_EQ(request().motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(request().specialActionRequest, SpecialActionId::STAND_UP_BACK);
  // Up again, the stand-up request stays until another rule writes the motion.
  setFall(*harness, FallOrientation::upright);
  cycle();
  EXPECT_EQ(request().motion, MotionId::SPECIAL_ACTION);
}

TEST_F(DialogAgentMotionTest, TurnsTowardsWhereTheHeadLooks)
{
  start(true);
  setTime(*harness, 0); // the head counts as last centred at time 0
  harness->fed<HeadMotionRequest>().pan = HeadMotionRequest::notRequested; // no head request counts as looking aside
  cycle(21);
  EXPECT_EQ(state(), DialogAgentMotion::waiting); // 2.0 s aside
  // The 21 cycles ran at 0 to 2000 ms, and exactly 2.0 s is not yet enough. This one runs at 2100
  // ms and starts the turn.
  cycle();
  EXPECT_EQ(state(), DialogAgentMotion::turning);
  EXPECT_EQ(request().motion, MotionId::WALK);
  EXPECT_DOUBLE_EQ(request().walkRequest.rotation, 0.1);
  EXPECT_DOUBLE_EQ(request().complexWalkRequest.speed.rotation, 0.1);

  // 0.2 rad of body rotation ends the turn in that cycle.
  harness->fed<Odometry>().pose.rotation = 0.21;
  cycle();
  EXPECT_EQ(state(), DialogAgentMotion::resting);
  EXPECT_EQ(request().motion, MotionId::STAND);
  cycle(79); // rests until 8 s after the start of the turn
  EXPECT_EQ(state(), DialogAgentMotion::resting);
  // The turn began at 2100 ms, so the last of the 79 cycles ran at 10100 ms, exactly 8 s later,
  // and still rested. This cycle at 10200 ms is the first beyond that.
  cycle();
  EXPECT_EQ(state(), DialogAgentMotion::waiting);

  // Turning to the right, until the head is back within 0.1 rad.
  harness->fed<HeadMotionRequest>().pan = 0.0;
  // One cycle with the head centred, at 10300 ms, restarts the time aside. The 20 cycles that
  // follow end at 12300 ms, again exactly 2.0 s, and the next one turns.
  cycle();
  harness->fed<HeadMotionRequest>().pan = -0.5;
  cycle(20);
  EXPECT_EQ(state(), DialogAgentMotion::waiting);
  cycle();
  ASSERT_EQ(state(), DialogAgentMotion::turning);
  EXPECT_DOUBLE_EQ(request().walkRequest.rotation, -0.1);
  harness->fed<HeadMotionRequest>().pan = 0.05;
  cycle();
  EXPECT_EQ(state(), DialogAgentMotion::resting);
}

// The debug value must win even though the configuration disables motion. It stays in force over
// several cycles while setMode is 2, and mode 0 gives the request back to the module.
TEST_F(DialogAgentMotionTest, DeadFromTheDebugInterface)
{
  start(false);
  DebugModifyEntry* entry = registerDebugModify("DialogAgentMotion");
  {
    // Held while the text and its mode are written as a pair. The inner scope releases the lock
    // before the cycles run.
    DebugLock lock;
    entry->setValue = "DEAD";
    entry->setMode = 2;
  }
  cycle(3);
  EXPECT_EQ(request().motion, MotionId::DEAD);
  entry->setMode = 0;
  cycle();
  EXPECT_EQ(request().motion, MotionId::STAND);
}

namespace
{
class RaiseArmTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"RaiseArm JointRequest"}));
    feed<FrameInfo, Gamestate, AudioPredictionRepresentation>(*harness, fillDefaults);
    // Without a play mode the joints would stay limp, as the last test shows, and the hardness
    // checks would fail.
    harness->fed<Gamestate>().playmodeInt = playOn;
    ASSERT_TRUE(harness->init());
  }

  void cycle(int count = 1)
  {
    for(int i = 0; i < count; ++i)
    {
      harness->runCycles(1);
      advanceTime(*harness, 20);
    }
  }

  const JointRequest& request() { return *harness->get<JointRequest>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(RaiseArmTest, ArmsSinkAfterStartAndRiseOnTheirPrediction)
{
  cycle();
  // The arm starts at -0.6 rad and sinks by 0.02 in the first cycle.
  EXPECT_NEAR(request().joints[lShoulderPitch].angle, -0.62, 1e-6);
  EXPECT_FLOAT_EQ(request().joints[lShoulderPitch].hardness, 1.f);
  EXPECT_FLOAT_EQ(request().joints[headYaw].hardness, 0.f);
  EXPECT_FLOAT_EQ(request().joints[rElbowRoll].hardness, 0.f);
  const double stance[] = {0, 0, 8, -21, 13, 0};
  for(int i = 0; i < 6; ++i)
  {
    // Adding i to the first hip joint relies on the six joints of a leg being numbered in a row.
    EXPECT_NEAR(request().joints[lHipYawPitch + i].angle, fromDegrees(stance[i]), 1e-6);
    EXPECT_NEAR(request().joints[rHipYawPitch + i].angle, fromDegrees(stance[i]), 1e-6);
    EXPECT_FLOAT_EQ(request().joints[rHipYawPitch + i].hardness, 1.f);
  }
  // At 0.02 per cycle, 100 cycles would lead far past -1.2, so this checks that the arm stops
  // there.
  cycle(100);
  EXPECT_NEAR(request().joints[lShoulderPitch].angle, -1.2, 0.021); // lowered

  // Predictions 1 and 2 in alternate cycles raise both arms up to about 1.2 rad.
  for(int i = 0; i < 100; ++i)
  {
    harness->fed<AudioPredictionRepresentation>().prediction = 1 + i % 2;
    cycle();
  }
  EXPECT_NEAR(request().joints[lShoulderPitch].angle, 1.2, 0.041);
  EXPECT_NEAR(request().joints[rShoulderPitch].angle, 1.2, 0.041);

  // 3.5 s after the last prediction they sink again.
  harness->fed<AudioPredictionRepresentation>().prediction = 0;
  // 174 cycles of 20 ms last 3.48 s, which just keeps the arms up. Ten more pass the limit and, at
  // 0.02 per cycle, bring the arm below 1.1.
  cycle(174);
  EXPECT_NEAR(request().joints[lShoulderPitch].angle, 1.2, 0.041);
  cycle(10);
  EXPECT_LT(request().joints[lShoulderPitch].angle, 1.1);
}

TEST_F(RaiseArmTest, BeforeTheFirstGameStateEverythingIsLimp)
{
  harness->fed<Gamestate>().playmodeInt = noPlayMode;
  harness->fed<AudioPredictionRepresentation>().prediction = 1;
  cycle(3);
  for(int j = 0; j < numOfJoints; ++j)
    EXPECT_FLOAT_EQ(request().joints[j].hardness, 0.f) << j;
  // Three cycles of 0.04 upwards give the 0.12; only the hardness depends on the play mode.
  EXPECT_NEAR(request().joints[lShoulderPitch].angle, -0.6 + 0.12, 1e-6); // the arm still moves
}
