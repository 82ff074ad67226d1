// Head motion control through the real controller with stand-in request and
// measured head angles.

#include "framework/DebugRegistry.h"
#include "modules/motion/representations/HeadJointRequest.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Each test feeds a head request and measured angles, runs the controller one cycle at a time and
// compares the commanded angles with steps worked out by hand. Fed values stay in place until they
// are changed, so a single request() drives all following cycles. start() has to come before the
// first cycle.
class HeadMotionControlTest : public ::testing::Test
{
protected:
  void SetUp() override { harness.setDefaults<FrameInfo, HeadMotionRequest, JointData>(); }

  void start(const std::string& configuration = "")
  {
    // The file has to be in place before init(), so that the controller starts with these values.
    // With the empty default nothing is written here.
    if(!configuration.empty())
      harness.writeFile("config/HeadMotionControl.cfg", configuration);
    ASSERT_TRUE(harness.init());
  }

  void request(double pan, double tilt)
  {
    harness.fed<HeadMotionRequest>().pan = pan;
    harness.fed<HeadMotionRequest>().tilt = tilt;
  }

  // The reference refers to the harness's current output. NonFiniteRequestIsNoRequest keeps it
  // over later cycles and reads the new angles through it.
  const HeadJointRequest& cycle()
  {
    harness.runCycles(1);
    return *harness.get<HeadJointRequest>();
  }

  ModuleHarness harness{"[main]\nHeadMotionControl HeadJointRequest\n"};
};
} // namespace

TEST_F(HeadMotionControlTest, AcceleratesCruisesAndBrakesIntoTheTarget)
{
  start();
  request(0.5, 0.0);
  // The step grows by 0.0025 per cycle up to 0.005: 0.0025, then 0.0075, and from there 0.005 more
  // each time.
  const float expectedStart[] = {0.0025f, 0.0075f, 0.0125f, 0.0175f};
  for(float expected : expectedStart)
  {
    const HeadJointRequest& head = cycle();
    EXPECT_NEAR(head.pan.angle, expected, 1e-7f);
    EXPECT_EQ(head.tilt.angle, 0.f);
    EXPECT_EQ(head.pan.hardness, 1.f);
  }

  double previous = harness.get<HeadJointRequest>()->pan.angle;
  // The loop above ended at full speed, so the first comparison of steps starts from 0.005.
  double previousStep = 0.005;
  int cycles = 0;
  // The limit of 200 cycles ends the loop even if the target is never reached.
  while(previous < 0.5 - 1e-6 && cycles < 200)
  {
    const double now = cycle().pan.angle;
    const double step = now - previous;
    EXPECT_LE(step, 0.005 + 1e-7);
    EXPECT_LE(std::abs(step - previousStep), 0.0025 + 1e-7);
    // Braking: never faster than what still allows stopping at the target.
    EXPECT_LE(step, std::sqrt(2 * 0.0025 * (0.5 - previous)) + 1e-6);
    previous = now;
    previousStep = step;
    ++cycles;
  }
  EXPECT_NEAR(previous, 0.5, 1e-6);
  // At full speed the remaining 0.4825 takes 96.5 cycles, which leaves about 13 for braking.
  EXPECT_LT(cycles, 110);
  EXPECT_NEAR(cycle().pan.angle, 0.5f, 1e-6f); // and stays
}

TEST_F(HeadMotionControlTest, FirstCycleStartsAtTheMeasuredAngles)
{
  start();
  harness.fed<JointData>().joints[0].angle = 0.2f;
  harness.fed<JointData>().joints[1].angle = -0.1f;
  // The request equals the measurement, so the head has nowhere to go. A start from zero would
  // give at most 0.0025 here.
  request(0.2, -0.1);
  const HeadJointRequest& head = cycle();
  EXPECT_FLOAT_EQ(head.pan.angle, 0.2f);
  EXPECT_FLOAT_EQ(head.tilt.angle, -0.1f);
  // From then on the previous command is the start, not the measurement.
  harness.fed<JointData>().joints[0].angle = 0.f;
  EXPECT_FLOAT_EQ(cycle().pan.angle, 0.2f);
}

TEST_F(HeadMotionControlTest, ReversalSlowsDownFirst)
{
  start();
  request(1.0, 0.0);
  for(int i = 0; i < 10; ++i)
    cycle();
  double previous = harness.get<HeadJointRequest>()->pan.angle;
  request(-1.0, 0.0);
  // Ten cycles end at full speed, far from the target. The step then changes by 0.0025 per cycle,
  // passes through zero and stops at the limit of -0.005.
  const double expectedSteps[] = {0.0025, 0.0, -0.0025, -0.005, -0.005};
  for(double expected : expectedSteps)
  {
    const double now = cycle().pan.angle;
    EXPECT_NEAR(now - previous, expected, 1e-6);
    previous = now;
  }
}

TEST_F(HeadMotionControlTest, UnrequestedAxisStaysUnrequested)
{
  start();
  harness.fed<JointData>().joints[0].angle = 0.4f;
  request(1000.0, 0.3);
  // Distance from (0.4, 0) to (0, 0.3) is 0.5; the first step of 0.0025 points along it.
  EXPECT_EQ(cycle().pan.angle, 1000.f);
  // This is 0.0015: the missing pan request still counts in the distance as a way to 0, so tilt
  // gets three fifths of the step.
  EXPECT_NEAR(harness.get<HeadJointRequest>()->tilt.angle, 0.0025 * 0.3 / 0.5, 1e-7);
  for(int i = 0; i < 20; ++i)
    EXPECT_EQ(cycle().pan.angle, 1000.f);
  // Twenty more steps of 0.005 * 0.6 = 0.003 bring tilt to about 0.0615.
  EXPECT_GT(harness.get<HeadJointRequest>()->tilt.angle, 0.05f);
}

TEST_F(HeadMotionControlTest, NonFiniteRequestIsNoRequest)
{
  start();
  request(std::numeric_limits<double>::quiet_NaN(), 0.2);
  const HeadJointRequest& head = cycle();
  EXPECT_EQ(head.pan.angle, 1000.f);
  // Both axes share one distance, so a NaN in pan must not spread into tilt.
  EXPECT_TRUE(std::isfinite(head.tilt.angle));
  request(0.3, std::numeric_limits<double>::infinity());
  cycle();
  EXPECT_TRUE(std::isfinite(head.pan.angle));
  EXPECT_EQ(head.tilt.angle, 1000.f);
  // A normal request afterwards still reaches its target, so no non-finite value has stayed in the
  // controller's state.
  request(0.3, 0.0);
  for(int i = 0; i < 200; ++i)
    cycle();
  EXPECT_NEAR(head.pan.angle, 0.3f, 1e-6f);
  EXPECT_NEAR(head.tilt.angle, 0.f, 1e-6f);
}

TEST_F(HeadMotionControlTest, ConfigurationAndDebugValue)
{
  start("maxSpeed=0.002\nacceleration=0.001\n");
  request(0.5, 0.0);
  EXPECT_NEAR(cycle().pan.angle, 0.001f, 1e-7f);
  EXPECT_NEAR(cycle().pan.angle, 0.003f, 1e-7f);
  EXPECT_NEAR(cycle().pan.angle, 0.005f, 1e-7f);

  // The acceleration can be replaced through the debug interface.
  DebugModifyEntry* entry = findDebugModify("module:HeadMotionControl:acceleration");
  ASSERT_NE(entry, nullptr);
  {
    DebugLock lock;
    entry->setValue = "0.0001";
    entry->setMode = 2;
  }
  request(-0.5, 0.0); // reverse: the step changes by at most 0.0001 per cycle
  const int accessesBefore = entry->accessCount.load();
  // The step was 0.002 and may shrink by just 0.0001, to 0.0019. The configured acceleration would
  // have given 0.001.
  EXPECT_NEAR(cycle().pan.angle, 0.005f + 0.0019f, 1e-7f);
  entry->setMode = 0;
  // While watched, every cycle's value is marked new, so that the debug server sends it.
  ++entry->watchCount;
  cycle();
  cycle();
  --entry->watchCount;
  // One access per cycle: the one with the set value and the two watched ones.
  EXPECT_EQ(entry->accessCount.load() - accessesBefore, 3);
  {
    DebugLock lock;
    EXPECT_EQ(entry->value, "0.001000 "); // the configured value again, the set has ended
  }
}
