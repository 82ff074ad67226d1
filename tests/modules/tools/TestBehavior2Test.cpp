#include "ToolsFeeds.h"

#include "modules/motion/representations/MotionId.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/TestBehavior2.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
/** The planner of player `unum`; init runs no cycle, so the first cycle sees the fed values set after it. */
std::unique_ptr<ModuleHarness> startPlanner(int unum)
{
  auto harness =
    std::make_unique<ModuleHarness>(processConfig({"TestBehavior2 SkillRequest", "TestBehavior2 BeamRequest"}));
  feed<PlayerInfo, ForceData, Groundtruth, FallState, RobotPose, BallPos, OtherRobots>(*harness, fillDefaults);
  EXPECT_TRUE(harness->init());
  harness->fed<PlayerInfo>().unum = unum;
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
  auto harness = startPlanner(1);
  harness->fed<RobotPose>().pose = Pose2D(0.0, -3.0, -1.0);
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
  harness->fed<OtherRobots>().teammates = {teammateAt(0.0, 0.0)};
  harness->runCycles(1);
  EXPECT_EQ(planner.getTriangleCount(), 0u);
}

TEST(TestBehavior2Test, OtherPlayersOnlyWalkSlowlyBackwards)
{
  auto harness = startPlanner(2);
  harness->runCycles(2);
  EXPECT_TRUE(harness->module<TestBehavior2>()->getPath().empty());
  EXPECT_EQ(harness->get<SkillRequest>()->motionRequest.walkRequest, Pose2D(0.0, -8.0, 0.0));
}
