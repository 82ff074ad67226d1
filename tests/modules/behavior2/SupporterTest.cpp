// The supporter behaviour: walk to the role assignment's target, or run ahead
// right after the own kick-off (players 8 and 9).

#include <gtest/gtest.h>

#include <memory>

#include "FormationFeeds.h"
#include "modules/behavior2/Supporter.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "support/ModuleHarness.h"

using formationtest::feedWorld;
using formationtest::World;
using testsupport::ModuleHarness;

namespace
{
// Fixture that runs the Supporter alone. A test edits world(), then calls cycle(), which feeds
// that world to the harness and returns the module's output. The world persists between calls, so
// a test changes just the fields that matter to its next cycle.
class SupporterTest : public testing::Test
{
protected:
  void SetUp() override
  {
    world() = World();
    world().role = PlayerRole::supporter;
    // Pose2D takes rotation, x, y. The target differs from the robot's own pose below in all
    // three, so a request that wrongly used the current pose would fail.
    world().rolePose = Pose2D(0.5, -4.0, 2.0);
    world().pose = Pose2D(0.0, -6.0, -1.0);
    harness = std::make_unique<ModuleHarness>("[main]\nSupporter SupporterOutput\n");
    // Supporter is the one module configured, so its input representations have to be put in place
    // from here.
    harness->setDefaults<FrameInfo, PlayerInfo, Gamestate, RobotPose, FallState, PlayerRole>();
    ASSERT_TRUE(harness->init());
  }

  const SupporterOutput& cycle()
  {
    // Fed before the cycle runs, so edits made since the last call already count in this one.
    feedWorld(*harness, world());
    harness->runCycles(1);
    return *harness->get<SupporterOutput>();
  }

  World& world() { return theWorld; }

  World theWorld;
  std::unique_ptr<ModuleHarness> harness;
};

void expectWalkTo(const SupporterOutput& output, const Pose2D& target)
{
  EXPECT_TRUE(output.active);
  const SkillRequest& r = output.skillRequest;
  EXPECT_EQ(r.skill, SkillRequest::moveToPos);
  EXPECT_TRUE(r.moveToRequest.active);
  EXPECT_DOUBLE_EQ(r.moveToRequest.target.rotation, target.rotation);
  EXPECT_DOUBLE_EQ(r.moveToRequest.target.translation.x, target.translation.x);
  EXPECT_DOUBLE_EQ(r.moveToRequest.target.translation.y, target.translation.y);
  EXPECT_FLOAT_EQ(r.moveToRequest.tolerance, 0.5f);
  EXPECT_TRUE(r.moveToRequest.avoidObstacles);
  EXPECT_FLOAT_EQ(r.moveToRequest.ballObstacleRadius, 0.5f);
}
} // namespace

TEST_F(SupporterTest, WalksToTheRoleTargetWithTheBallAsObstacle)
{
  world().unum = 4;
  expectWalkTo(cycle(), world().rolePose);
}

TEST_F(SupporterTest, InactiveInOtherRolesWithTheRequestUntouched)
{
  world().unum = 4;
  // A cycle as supporter first leaves x = -4 in the request. The new role pose then has x = 7, so
  // a module that still wrote its target while inactive would be caught.
  cycle();
  world().role = PlayerRole::striker;
  world().rolePose = Pose2D(0.0, 7.0, 7.0);
  const SupporterOutput& output = cycle();
  EXPECT_FALSE(output.active);
  EXPECT_DOUBLE_EQ(output.skillRequest.moveToRequest.target.translation.x, -4.0);
}

TEST_F(SupporterTest, AFallenSupporterOnlyStandsUp)
{
  world().unum = 4;
  // Just the backward fall needs the back variant; forward and sideways falls share the front one.
  for(FallOrientation fall : {FallOrientation::fallenBackwards, FallOrientation::fallenForwards,
                              FallOrientation::fallenSideways})
  {
    world().fall = fall;
    const SupporterOutput& output = cycle();
    EXPECT_TRUE(output.active);
    EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
    EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::SPECIAL_ACTION);
    EXPECT_EQ(output.skillRequest.motionRequest.specialActionRequest,
              fall == FallOrientation::fallenBackwards ? SpecialActionId::STAND_UP_BACK : SpecialActionId::STAND_UP_FRONT);
  }
}

TEST_F(SupporterTest, PlayersEightAndNineRunAheadForFiveSecondsAfterTheOwnKickOff)
{
  // Rotation 0 with x = -6 + 5 = -1 and y unchanged at -1.
  const Pose2D ahead(0.0, -1.0, -1.0); // 5 m ahead of (-6, -1), facing the opponent goal
  struct Case
  {
    int unum;
    int kickOffTime; // ms
    int now;         // ms
    bool runs;
  };
  // The window is half open: 24999 - 20000 = 4999 ms still runs, 25000 - 20000 = 5000 ms no longer
  // does. Player 7 is inside the window at 1000 ms but has the wrong number.
  const Case cases[] = {
    {8, 20000, 24999, true},
    {9, 20000, 20000, true},
    {8, 20000, 25000, false},
    {7, 20000, 21000, false},
    {9, 30000, 21000, false}, // kick-off time later than now: long ago
    {8, 0, 3000, true},       // no own kick-off yet: the game's first seconds count as after one
    {9, 0, 5000, false},
  };
  for(const Case& c : cases)
  {
    // All cases share one harness and world, so each sets all three values and inherits none from
    // the case before.
    world().unum = c.unum;
    world().ownKickOffTime = c.kickOffTime;
    world().timeMs = c.now;
    expectWalkTo(cycle(), c.runs ? ahead : world().rolePose);
  }
}
