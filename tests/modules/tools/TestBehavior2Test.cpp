#include "ToolsTestInputs.h"

#include "modules/motion/representations/MotionId.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/TestBehavior2.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ModuleHarness;
using toolstest::inputs;

namespace
{
std::unique_ptr<ModuleHarness> startPlanner()
{
  auto harness = std::make_unique<ModuleHarness>(toolstest::processConfig(
    {"ToolsTestInputs PlayerInfo", "ToolsTestInputs ForceData", "ToolsTestInputs Groundtruth",
     "ToolsTestInputs FallState", "ToolsTestInputs RobotPose", "ToolsTestInputs BallPos", "ToolsTestInputs OtherRobots",
     "TestBehavior2 SkillRequest", "TestBehavior2 BeamRequest"}));
  EXPECT_TRUE(harness->init());
  return harness;
}

OtherRobotsData::Robot teammateAt(double x, double y)
{
  OtherRobotsData::Robot robot;
  robot.unum = 2;
  robot.pose = Pose2D(0.0, x, y);
  return robot;
}
} // namespace

TEST(TestBehavior2Test, PlayerOneSearchesThroughTheFreeSpaceEveryCycle)
{
  inputs() = toolstest::Inputs();
  inputs().playerNumber = 1;
  inputs().robotPose = Pose2D(0.0, -3.0, -1.0);
  auto harness = startPlanner();
  const TestBehavior2& planner = *harness->module<TestBehavior2>();
  for(int i = 0; i < 3; ++i) // the same field serves every run
  {
    harness->runCycles(1);
    ASSERT_GE(planner.getPath().size(), 2u) << "cycle " << i;
    EXPECT_NEAR(planner.getPath().front().x, 9.0, 1e-6);
    EXPECT_NEAR(planner.getPath().back().y, -1.0, 1e-6);
    EXPECT_GE(planner.getTriangleCount(), 1u); // one entry per connected piece
  }
  const SkillRequest& request = *harness->get<SkillRequest>();
  EXPECT_EQ(request.motionRequest.motion, MotionId::WALK);
  EXPECT_EQ(request.motionRequest.walkRequest, Pose2D(0.0, -8.0, 0.0));
  EXPECT_FALSE(harness->get<BeamRequest>()->active);

  // A teammate's nine-gon of radius 20 m covers the whole field: nothing is left.
  inputs().teammates = {teammateAt(0.0, 0.0)};
  harness->runCycles(1);
  EXPECT_EQ(planner.getTriangleCount(), 0u);
}

TEST(TestBehavior2Test, OtherPlayersOnlyWalkSlowlyBackwards)
{
  inputs() = toolstest::Inputs();
  inputs().playerNumber = 2;
  auto harness = startPlanner();
  harness->runCycles(2);
  EXPECT_TRUE(harness->module<TestBehavior2>()->getPath().empty());
  EXPECT_EQ(harness->get<SkillRequest>()->motionRequest.walkRequest, Pose2D(0.0, -8.0, 0.0));
}
