// The dead motion through the real controller with stand-in measured angles and request.

#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

using testsupport::ModuleHarness;

TEST(DeadMotionTest, LimpAtTheMeasuredAnglesWhileRequested)
{
  ModuleHarness harness("[main]\nDeadMotion DeadMotionOutput\n");
  harness.setDefaults<JointData, MotionRequest>();
  ASSERT_TRUE(harness.init());
  const DeadMotionOutput& output = *harness.get<DeadMotionOutput>();
  JointValues& measured = harness.fed<JointData>().joints;
  for(int i = 0; i < 22; ++i)
    measured[i] = JointValue{0.01f * static_cast<float>(i), 3.f, 0.5f, 7, 7};

  // The constructed request asks for DEAD.
  harness.runCycles(1);
  EXPECT_TRUE(output.active);
  for(int i = 0; i < 22; ++i)
  {
    EXPECT_FLOAT_EQ(output.joints[i].angle, 0.01f * static_cast<float>(i)) << i;
    EXPECT_EQ(output.joints[i].hardness, 0.f) << i;
    EXPECT_EQ(output.joints[i].speed, 0.f) << i; // only angle and hardness are written
    EXPECT_EQ(output.joints[i].reserved1, 0) << i;
  }
  for(int i = 22; i < JointValues::numOfEntries; ++i)
    EXPECT_EQ(output.joints[i].angle, JointValues()[i].angle) << i;

  // Another motion: inactive, the last measured angles stay.
  harness.fed<MotionRequest>().motion = MotionId::WALK;
  measured[5].angle = 1.f;
  harness.runCycles(1);
  EXPECT_FALSE(output.active);
  EXPECT_FLOAT_EQ(output.joints[5].angle, 0.05f);
  EXPECT_EQ(output.joints[5].hardness, 0.f);

  harness.fed<MotionRequest>().motion = MotionId::DEAD;
  harness.runCycles(1);
  EXPECT_TRUE(output.active);
  EXPECT_FLOAT_EQ(output.joints[5].angle, 1.f);
}
