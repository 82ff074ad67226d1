// Role behaviours on a learned formation position: the role, the placement
// before the kick-off and the own kick-off of the "SK" position.

#include <gtest/gtest.h>

#include <memory>

#include "SetPlayFeeds.h"
#include "modules/behavior2/FormationRoleToLegacyRole.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
// Each test calls start() once, writes the fed representations through role(), setRobot() or the
// harness, runs cycle() and reads the results with out(). Fed values stay in place between cycles,
// so a test changes only what differs from its previous step, and a flag left from an earlier step
// still counts.
class FormationRoleToLegacyRoleTest : public testing::Test
{
protected:
  // Names the module as provider of all six outputs, one configuration line each, and feeds its
  // four inputs with defaults. A failed init() ends only this function, not the calling test,
  // because ASSERT_TRUE merely returns from the function it stands in.
  void start(const std::string& configuration = "")
  {
    std::vector<std::string> lines;
    for(const char* provided : {"PlayerRole", "BeforeKickOffOutput", "FreekickOppOutput", "GoalkickOppOutput",
                                "GoalkickOwnOutput", "KickOffOwnOutput"})
      lines.push_back(std::string("FormationRoleToLegacyRole ") + provided);
    harness.reset();
    harness = std::make_unique<ModuleHarness>(processConfig(lines));
    feed<FormationRole, RobotPose, Gamestate, FallState>(*harness, fillDefaults);
    // The file has to be in place before init() and the first cycle. With an empty argument
    // nothing is written, and the test runs on the module's built-in values.
    if(!configuration.empty())
      harness->writeFile("config/FormationRoleToLegacyRole.cfg", configuration);
    ASSERT_TRUE(harness->init());
  }

  // Overwrites all three fields on every call: role(FormationRole::SK) alone also puts the pose
  // back to Pose2D() and withdraws the ball claim.
  void role(int position, const Pose2D& pose = Pose2D(), bool closestToBall = false)
  {
    harness->fed<FormationRole>().role = position;
    harness->fed<FormationRole>().pose = pose;
    harness->fed<FormationRole>().closestToBall = closestToBall;
  }

  void cycle() { harness->runCycles(1); }
  template <class R> const R& out() { return *harness->get<R>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(FormationRoleToLegacyRoleTest, PositionsBecomeGoalieStrikerOrSupporter)
{
  start();
  struct Case
  {
    int position;
    int roleInt;
  };
  const Pose2D target(0.5, -3.0, 2.0);
  // The order matters for the check after the loop: the last case is a supporter, so the output
  // pose is then the target. The target differs from a default pose in every component, so a pose
  // that was never copied would show.
  for(const Case& c : {Case{FormationRole::GKSK, 0}, Case{FormationRole::GK, 0}, Case{FormationRole::SK, 1},
                       Case{FormationRole::OO, 2}, Case{FormationRole::FL, 2}, Case{FormationRole::EX1M, 2}})
  {
    role(c.position, target, true);
    cycle();
    EXPECT_EQ(out<PlayerRole>().roleInt, c.roleInt) << FormationRole::getPositionName(c.position);
    EXPECT_EQ(out<PlayerRole>().goalieNumber, 0);
  }
  // Only a supporter takes the position's pose ...
  EXPECT_EQ(out<PlayerRole>().pose, target);
  // The striker gets a different pose here, yet the output must still hold the one from the last
  // supporter cycle.
  role(FormationRole::SK, Pose2D(0.0, 1.0, 1.0));
  cycle();
  EXPECT_EQ(out<PlayerRole>().pose, target);

  // ... and only the goalkeeper positions copy the ball claim, so a goalkeeper
  // turned field player keeps its last one.
  role(FormationRole::GK, target, true);
  // The claim goes through three steps: GK sets it to true, WM offers false and is ignored, GKSK
  // offers false and clears it.
  cycle();
  EXPECT_TRUE(out<PlayerRole>().closestToBall);
  role(FormationRole::WM, target, false);
  cycle();
  EXPECT_TRUE(out<PlayerRole>().closestToBall);
  role(FormationRole::GKSK, target, false);
  cycle();
  EXPECT_FALSE(out<PlayerRole>().closestToBall);
}

TEST_F(FormationRoleToLegacyRoleTest, BeamsOntoThePositionBeforeKickOffAndAfterGoals)
{
  start();
  const Pose2D position(0.0, -4.0, 1.0);
  role(FormationRole::WL, position);

  // A player 0.2 m off its position is beamed there and stands.
  setRobot(*harness, -4.2, 1.0);
  for(int mode : {beforeKickOff, oppKickOff, ownScored, oppScored})
  {
    harness->fed<Gamestate>().playmodeInt = mode;
    cycle();
    const BeforeKickOffOutput& output = out<BeforeKickOffOutput>();
    EXPECT_TRUE(output.active) << mode;
    EXPECT_TRUE(output.beamRequest.active) << mode;
    EXPECT_EQ(output.beamRequest.pose, position);
    EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
    EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::SPECIAL_ACTION);
    EXPECT_EQ(output.skillRequest.motionRequest.specialActionRequest, SpecialActionId::STAND);
  }
  // The loop above ended with an active output, so the first cycle here also shows that the flag
  // is withdrawn and not just never set.
  for(int mode : {playOn, ownKickOff, gameOver, ownGoalKick})
  {
    harness->fed<Gamestate>().playmodeInt = mode;
    cycle();
    EXPECT_FALSE(out<BeforeKickOffOutput>().active) << mode;
  }
}

TEST_F(FormationRoleToLegacyRoleTest, BeamsOnlyBeyondATenthOfAMetreOrAFifthOfARadian)
{
  start();
  role(FormationRole::BM, Pose2D(0.0, 0.0, 0.0));
  harness->fed<Gamestate>().playmodeInt = beforeKickOff;
  struct Case
  {
    double x, rotation;
    bool beamed;
  };
  // The target is the origin, so the robot's pose is itself the deviation. Both limits are
  // exclusive: 0.1 m together with 0.2 rad does not beam, while 0.1001 m or 0.2001 rad alone does.
  // The negative rotations check that the size of the angle counts, not its sign.
  for(const Case& c : {Case{0.1, 0.2, false}, Case{0.1, -0.2, false}, Case{0.1001, 0.0, true},
                       Case{0.0, 0.2001, true}, Case{0.0, -0.2001, true}})
  {
    setRobot(*harness, c.x, 0.0, c.rotation);
    cycle();
    EXPECT_EQ(out<BeforeKickOffOutput>().beamRequest.active, c.beamed) << c.x << " " << c.rotation;
  }
}

TEST_F(FormationRoleToLegacyRoleTest, KickerWalksStraightToTheKickPoseThenKicks)
{
  start();
  // The formation pose (-0.2, 0) differs from the kick pose (-0.05, -0.2) expected below, which
  // shows that the walk target does not come from the formation.
  role(FormationRole::SK, Pose2D(0.0, -0.2, 0.0));
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  setRobot(*harness, -1.0, 0.5, 0.3);
  cycle();
  // This reference is bound once and read again after later cycles, so it relies on the harness
  // updating the same object in place.
  const KickOffOwnOutput& output = out<KickOffOwnOutput>();
  ASSERT_TRUE(output.active);
  EXPECT_EQ(output.skillRequest.skill, SkillRequest::moveToPos);
  const MoveToRequest& moveTo = output.skillRequest.moveToRequest;
  EXPECT_TRUE(moveTo.active);
  EXPECT_EQ(moveTo.target, Pose2D(0.0, -0.05, -0.2));
  EXPECT_EQ(moveTo.tolerance, 0.f);
  EXPECT_FALSE(moveTo.avoidObstacles);
  EXPECT_EQ(moveTo.ballObstacleRadius, -1.f);

  // Within 0.01 m but turned too far: still walking.
  setRobot(*harness, -0.05, -0.195, 0.02);
  cycle();
  EXPECT_EQ(output.skillRequest.skill, SkillRequest::moveToPos);

  // Same spot as before, 0.005 m from the kick pose; only the rotation shrinks from 0.02 to -0.005
  // rad, so the turn alone decides between walking and kicking.
  setRobot(*harness, -0.05, -0.195, -0.005);
  cycle();
  EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
  EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(output.skillRequest.motionRequest.specialActionRequest, SpecialActionId::KICK_RIGHT);
}

TEST_F(FormationRoleToLegacyRoleTest, KickPoseAndKickComeFromTheConfiguration)
{
  // The rotation key holds whole radians.
  start("kickpose.x=-0.3\nkickpose.y=0.1\nkickpose.rotation=1\nkick_special_action=4\n"
        "theshold_translation=0.05\ntheshold_rotation=0.1\n");
  role(FormationRole::SK);
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  cycle();
  EXPECT_EQ(out<KickOffOwnOutput>().skillRequest.moveToRequest.target, Pose2D(1.0, -0.3, 0.1));
  // The robot is 0.03 m and 0.05 rad off, inside the configured 0.05 and 0.1. The default limits
  // would keep it walking, as the previous test does at 0.02 rad, so the kick proves that the
  // thresholds were read.
  setRobot(*harness, -0.27, 0.1, 1.05);
  cycle();
  EXPECT_EQ(out<KickOffOwnOutput>().skillRequest.skill, SkillRequest::none);
  EXPECT_EQ(out<KickOffOwnOutput>().skillRequest.motionRequest.specialActionRequest, SpecialActionId::KICK_LEFT);
}

TEST_F(FormationRoleToLegacyRoleTest, OnlyTheStrikerPositionTakesTheOwnKickOffAndRestartsStayWithTheRoles)
{
  start();
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  // The mode is right for a kick-off throughout this loop, so only the position can keep the
  // output inactive.
  for(int position : {FormationRole::OO, FormationRole::GKSK, FormationRole::GK, FormationRole::ST})
  {
    role(position);
    cycle();
    EXPECT_FALSE(out<KickOffOwnOutput>().active) << FormationRole::getPositionName(position);
  }
  role(FormationRole::SK);
  // Now the position is right and the mode varies; ownKickOff is left out because it is the one
  // that activates the kick-off. The free-kick and goal-kick outputs must stay inactive even in
  // their own modes, such as oppFreeKick for FreekickOppOutput.
  for(int mode : {playOn, oppKickOff, beforeKickOff, ownFreeKick, oppFreeKick, ownGoalKick, oppGoalKick})
  {
    harness->fed<Gamestate>().playmodeInt = mode;
    cycle();
    EXPECT_FALSE(out<KickOffOwnOutput>().active) << mode;
    EXPECT_FALSE(out<FreekickOppOutput>().active) << mode;
    EXPECT_FALSE(out<GoalkickOppOutput>().active) << mode;
    EXPECT_FALSE(out<GoalkickOwnOutput>().active) << mode;
  }
}
