// The centre-of-mass walk on the simulated robot's body model: its support
// choice, its printed decisions and what it writes to the walking output.

#include "StandKickHarness.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
class CoMWalkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    feedStandKickInputs(harness);
    harness.fed<JointData>().joints = crouch(30.);
    harness.fed<MotionRequest>().motion = MotionId::STAND; // walks whatever is requested
  }

  std::vector<std::string> cycle()
  {
    std::istringstream printed(ModuleHarness::captureOutput([&] { harness.runCycles(1); }));
    std::vector<std::string> lines;
    for(std::string line; std::getline(printed, line);)
      lines.push_back(line);
    return lines;
  }

  static bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

  /** Cycles until the support is stable; the number run, or -1. */
  int runUntilStable(int limit, std::vector<std::string>& lines)
  {
    for(int n = 1; n <= limit; ++n)
    {
      lines = cycle();
      if(!lines.empty() && lines[0].find("supportStable 1") != std::string::npos)
        return n;
    }
    return -1;
  }

  const WalkingEngineOutput& output() const { return *harness.get<WalkingEngineOutput>(); }

  ModuleHarness harness{standKickModules("CoMWalk WalkingEngineOutput\n")};
};

TEST_F(CoMWalkTest, ShiftsOverTheRightFootFirstAndLiftsTheOtherWithoutMovingIt)
{
  ASSERT_TRUE(harness.init());
  // Both feet level and equally far ahead: the right one supports. The body
  // is some centimetres away from it, so the first cycles only shift.
  std::vector<std::string> lines = cycle();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "WALK support 1    supportStable 0 ");
  EXPECT_TRUE(lines[1].find("ik leg left ,    ") != std::string::npos) << lines[1];
  EXPECT_TRUE(lines[2].find("ik leg right,    ") != std::string::npos) << lines[2];
  EXPECT_TRUE(output().active);

  const int cycles = runUntilStable(20, lines);
  ASSERT_GT(cycles, 1);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "WALK support 1    supportStable 1 ");
  EXPECT_EQ(lines[1], "WALK swing 0.000000, 0.000000 ");
  // With nowhere to go the lifted foot never comes down: the support stays.
  for(int n = 0; n < 5; ++n)
    EXPECT_EQ(cycle()[0], "WALK support 1    supportStable 1 ") << n;
}

TEST_F(CoMWalkTest, WritesLegsHardHeadAndArmsLimpAndTheRequestAsSpeed)
{
  ASSERT_TRUE(harness.init());
  harness.fed<MotionRequest>().walkRequest = Pose2D(0.2, 300., 0.);
  cycle();
  // Not stable yet: the request as it came, in mm/s.
  EXPECT_EQ(output().speed.translation.x, 300.);
  EXPECT_EQ(output().speed.rotation, 0.2);
  for(int i = 0; i < 22; ++i)
    EXPECT_EQ(output().joints[i].hardness, i < 10 ? 0.f : 1.f) << i;
  for(int i = 0; i < 10; ++i)
    EXPECT_EQ(output().joints[i].angle, 0.f) << i; // never written

  std::vector<std::string> lines;
  ASSERT_GT(runUntilStable(20, lines), 0);
  // Stable: the direction, rescaled to one millimetre per cycle (in m).
  EXPECT_NEAR(output().speed.translation.x, 0.001, 1e-12);
  EXPECT_EQ(output().speed.translation.y, 0.);
  EXPECT_EQ(lines[1], "WALK swing 0.001000, 0.000000 ");
  EXPECT_TRUE(output().isLeavingPossible);
  EXPECT_EQ(output().positionInWalkCycle, -1.f);
}
} // namespace
