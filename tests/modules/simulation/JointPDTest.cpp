// Joint speed control through the real controller, fed by stand-in providers
// of the simulator time, the measured angles and the joint request.

#include "EffectorStandIns.h"
#include "modules/simulation/representations/JointRequestWithSpeeds.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testsupport::ModuleHarness;

namespace
{
const std::string pdModules = "[main]\n"
                              "StandInFrameInfo FrameInfo\n"
                              "StandInJointData JointData\n"
                              "StandInJointRequest JointRequest\n"
                              "JointPDControl JointRequestWithSpeeds\n";

class JointPDTest : public ::testing::Test
{
protected:
  void SetUp() override { standIns.reset(); }

  /** Starts the controller, optionally with a configuration file for JointPDControl. */
  void start(const std::string& configuration = "")
  {
    if(!configuration.empty())
      harness.writeFile("config/JointPDControl.cfg", configuration);
    ASSERT_TRUE(harness.init());
  }

  /** One cycle at the given simulator time; returns the commanded speed of a joint. */
  float cycle(int timeMs, int joint = 0)
  {
    standIns.timeMs = timeMs;
    harness.runCycles(1);
    return output().joints[joint].speed;
  }

  const JointRequestWithSpeeds& output() const { return *harness.get<JointRequestWithSpeeds>(); }

  ModuleHarness harness{pdModules};
};
} // namespace

TEST(JointPDGainsTest, ProportionalAndDerivativeTerms)
{
  struct Case
  {
    const char* configuration;
    int timeMs;
    float expected; // rad/s for an error of 0.1 rad from a previous error of 0
  };
  const Case cases[] = {
    {"", 20, static_cast<float>(0.1 * 0.01 / 20 + 0.26 * 0.1)}, // 0.02605 with the default gains
    {"d_factor=0\n", 20, static_cast<float>(0.26 * 0.1)},
    {"p_factor=0\n", 40, static_cast<float>(0.1 * 0.01 / 40)},
    {"p_factor=1\nd_factor=2\n", 1000, static_cast<float>(0.1 * 2 / 1000 + 0.1)},
  };
  for(const Case& c : cases)
  {
    ModuleHarness harness(pdModules);
    standIns.reset();
    if(*c.configuration)
      harness.writeFile("config/JointPDControl.cfg", c.configuration);
    ASSERT_TRUE(harness.init());
    standIns.requestJoints[4].angle = 0.1f;
    standIns.timeMs = c.timeMs;
    harness.runCycles(1);
    const JointRequestWithSpeeds& out = *harness.get<JointRequestWithSpeeds>();
    EXPECT_NEAR(out.joints[4].speed, c.expected, 1e-7) << c.configuration;
    EXPECT_FLOAT_EQ(out.joints[4].angle, 0.1f);
    EXPECT_EQ(out.joints[3].speed, 0.f); // no error, no speed
  }
}

TEST_F(JointPDTest, DerivativeUsesChangeOfErrorOverElapsedMilliseconds)
{
  start();
  standIns.requestJoints[0].angle = 0.3f;
  standIns.measuredJoints[0].angle = 0.1f;
  cycle(1000);
  // Next cycle: error 0.3 - 0.25 = 0.05 after 20 ms.
  standIns.measuredJoints[0].angle = 0.25f;
  const float error1 = 0.3f - 0.1f, error2 = 0.3f - 0.25f;
  EXPECT_NEAR(cycle(1020), (static_cast<double>(error2) - error1) * 0.01 / 20 + 0.26 * error2, 1e-7);
  // Measured equal to requested for two cycles in a row: speed 0.
  standIns.measuredJoints[0].angle = 0.3f;
  cycle(1040);
  EXPECT_EQ(cycle(1060), 0.f);
}

TEST_F(JointPDTest, SameFrameKeepsTheRequestSpeeds)
{
  start();
  standIns.requestJoints[5].angle = 0.5f;
  standIns.requestJoints[5].speed = 0.75f;
  const float controlled = cycle(500, 5);
  EXPECT_NE(controlled, 0.75f);
  // A second update in the same simulator frame: dt = 0, nothing computed.
  EXPECT_EQ(cycle(500, 5), 0.75f);
}

TEST_F(JointPDTest, PassThroughCopiesTheRequestAndLeavesTheMemoryAlone)
{
  start();
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    standIns.requestJoints[i].angle = 0.01f * i;
    standIns.requestJoints[i].speed = -0.5f * i;
    standIns.requestJoints[i].hardness = 0.02f * i;
    standIns.requestJoints[i].reserved1 = i;
    standIns.requestJoints[i].reserved2 = -i;
  }
  standIns.speedsGiven = true;
  cycle(100);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    const JointValue& out = output().joints[i];
    EXPECT_EQ(out.angle, standIns.requestJoints[i].angle);
    EXPECT_EQ(out.speed, standIns.requestJoints[i].speed);
    EXPECT_EQ(out.hardness, standIns.requestJoints[i].hardness);
    EXPECT_EQ(out.reserved1, i);
    EXPECT_EQ(out.reserved2, -i);
  }

  // The first controlled cycle after pass-through measures dt from the last
  // controlled cycle (none: time 0) and the derivative from error 0.
  standIns.speedsGiven = false;
  const float error = 0.01f * 7;
  EXPECT_NEAR(cycle(200, 7), error * 0.01 / 200 + 0.26 * error, 1e-7);
  // Entries 22..25 keep what was copied from the request.
  EXPECT_EQ(output().joints[23].speed, standIns.requestJoints[23].speed);
}
