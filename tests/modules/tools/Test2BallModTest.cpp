/*
 * Checks Test2 through the representations it provides or its own getter, and BallMod through the
 * two text files it writes. startTest2 builds a harness in which Test2 provides just the listed
 * representations, with Odometry and FrameInfo fed by the test; each test then sets inputs, runs
 * cycles and reads the results.
 */
#include "ToolsFeeds.h"

#include "modules/body/representations/Odometry.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/tools/BallMod.h"
#include "modules/tools/Test2.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "math/Common.h"

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
// Test2 needs Odometry from another process's provider order: the harness
// feeds it, Test2 is selected only for what it replaces.
std::unique_ptr<ModuleHarness> startTest2(const std::string& keys, const std::vector<std::string>& provided)
{
  std::vector<std::string> lines;
  for(const std::string& r : provided)
    lines.push_back("Test2 " + r);
  // With nothing to provide, the module is still listed by its bare name so that it runs; its
  // result is then read from the module itself.
  if(provided.empty())
    lines.push_back("Test2");
  auto harness = std::make_unique<ModuleHarness>(processConfig(lines));
  feed<FrameInfo, Odometry>(*harness, fillDefaults);
  harness->writeFile("config/Test2.cfg", keys);
  EXPECT_TRUE(harness->init());
  return harness;
}
} // namespace

TEST(Test2Test, TestPoseIntegratesIncrementsAndWraps)
{
  auto harness = startTest2("simpleOdometryTest=1\nrotation=0.2\ntranslation.x=0.5\ntranslation.y=-0.25\n",
                            {"RobotPose"});
  for(int i = 0; i < 16; ++i)
    harness->runCycles(1);
  // 16 * 0.2 = 3.2 rad is past pi: about 3.2 - 2 pi.
  EXPECT_NEAR(harness->get<RobotPose>()->pose.rotation, 3.2 - pi2, 1e-5);
  // 16 * 0.5 = 8 and 16 * -0.25 = -4: the increments are summed along fixed axes, not turned by
  // the growing rotation.
  EXPECT_NEAR(harness->get<RobotPose>()->pose.translation.x, 8.0, 1e-5);
  EXPECT_NEAR(harness->get<RobotPose>()->pose.translation.y, -4.0, 1e-5);
}

TEST(Test2Test, TargetVectorStaysFixedInTheOdometryFrame)
{
  struct Case
  {
    Pose2D odometry;
    Vector2<> expected;
  };
  // Both cases describe the point (2, 0) of the odometry frame. From x = 1 it lies 1 ahead; after
  // a quarter turn to the left it lies 2 to the right, which is y = -2.
  const Case cases[] = {{Pose2D(0.0, 1.0, 0.0), Vector2<>(1.0, 0.0)}, {Pose2D(pi_2, 0.0, 0.0), Vector2<>(0.0, -2.0)}};
  for(const Case& c : cases)
  {
      auto harness = startTest2("", {});
    harness->fed<Odometry>().pose = c.odometry;
    harness->runCycles(1);
    const Vector2<>& target = harness->module<Test2>()->getTargetVector();
    EXPECT_NEAR(target.x, c.expected.x, 1e-9);
    EXPECT_NEAR(target.y, c.expected.y, 1e-9);
  }
}

TEST(Test2Test, RandomPerceptsKeepTheirGapAndLeaveAloneWhenOff)
{
  auto harness = startTest2("simpleOdometryTest=1\nBallPercept.random=0\nBallPercept.x=3\n", {"BallPercept"});
  setTime(*harness, 1000);
  harness->runCycles(1);
  // This reference shows the result of each later cycle without another get, but it belongs to the
  // harness and must not be used after the reset below.
  const BallPercept& percept = *harness->get<BallPercept>();
  ASSERT_TRUE(percept.updated);
  EXPECT_NEAR(percept.pos.x, 3.0, 0.61); // half of twelve terms of at most 0.1 each
  EXPECT_EQ(percept.pos.y, 0.0);
  // Exactly 100 after the last percept is still too early; 101 is enough, so the gap must be
  // exceeded, not just reached.
  setTime(*harness, 1100);
  harness->runCycles(1);
  EXPECT_FALSE(percept.updated);
  setTime(*harness, 1101);
  harness->runCycles(1);
  EXPECT_TRUE(percept.updated);

  harness.reset(); // one controller at a time
  harness = startTest2("BallPercept.random=0\n", {"BallPercept", "RobotPose"});
  setTime(*harness, 5000);
  harness->runCycles(3);
  // Without simpleOdometryTest both provided representations keep their defaults, however much
  // time has passed.
  EXPECT_FALSE(harness->get<BallPercept>()->updated);
  EXPECT_EQ(harness->get<BallPercept>()->pos, Vector3<>());
  EXPECT_EQ(harness->get<RobotPose>()->pose, Pose2D());
}

TEST(BallModTest, RecordsSeenModelledAndTrueBall)
{
  ::unlink(BallMod::ballFile);
  ::unlink(BallMod::poseFile);
  // The files of an earlier run are removed by now, so the line counts below cover these two
  // cycles alone.
  ModuleHarness harness(processConfig({"BallMod"}));
  feed<FrameInfo, BallPos, RobotPose, BallPercept, Groundtruth>(harness, fillDefaults);
  ASSERT_TRUE(harness.init());
  harness.fed<RobotPose>().pose = Pose2D(pi_2, 1.0, 2.0);
  // Relative to the robot: 1 ahead of a robot at (1, 2) that faces along +y is (1, 3), the first
  // pair in the ball file.
  harness.fed<BallPercept>().pos = Vector3<>(1.0, 0.0, 0.1);
  harness.fed<BallPos>().absPos = Vector2<>(1.5, 3.5);
  // x = 15.0 still counts as on the field, so this cycle writes a ball line.
  harness.fed<Groundtruth>().ball = Vector2<>(15.0, 3.0);
  harness.fed<Groundtruth>().myself = Pose2D(0.5, 1.1, 2.1);
  harness.runCycles(1);
  harness.fed<Groundtruth>().ball = Vector2<>(15.01, 3.0); // off the field: no ball line
  harness.runCycles(1);

  EXPECT_EQ(fileLines(BallMod::ballFile), std::vector<std::string>{" 1.000000 3.000000  1.500000 3.500000  15.000000 "
                                                                   "3.000000  1.100000 2.100000 0.500000 "});
  // The pose file gets a line in both cycles, even when the true ball is off the field.
  EXPECT_EQ(fileLines(BallMod::poseFile).size(), 2u);
  EXPECT_EQ(fileLines(BallMod::poseFile)[0], "1.000000 2.000000 1.570796 1.100000 2.100000 0.500000");
  ::unlink(BallMod::ballFile);
  ::unlink(BallMod::poseFile);
}
