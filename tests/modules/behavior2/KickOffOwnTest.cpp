// The striker's own kick-off.

#include <gtest/gtest.h>

#include <memory>

#include "SetPlayFeeds.h"
#include "modules/behavior2/KickOffOwn.h"
#include "modules/motion/representations/MotionRequest.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
// Runs KickOffOwn as the only module; everything it reads is fed by hand. start() sets up the
// situation in which the behaviour is active (role 1, own kick-off), and a test then changes
// single fed values before calling cycle().
class KickOffOwnTest : public testing::Test
{
protected:
  // Called by the tests rather than by SetUp, so that a test can pass its own configuration or
  // start again halfway. A failed ASSERT_TRUE in here leaves only this function, not the calling
  // test.
  void start(const std::string& kickOffConfig = "")
  {
    harness.reset(); // the old harness leaves its directory first
    harness = std::make_unique<ModuleHarness>(processConfig({"KickOffOwn KickOffOwnOutput"}));
    feed<FieldDimensions, BallPos, RobotPose, FallState, PlayerRole, FrameInfo, Gamestate>(*harness, fillDefaults);
    harness->fed<Gamestate>().playmodeInt = ownKickOff;
    harness->fed<PlayerRole>().roleInt = 1;
    // Written before init, so the file is in place before a cycle can look up a key. With an empty
    // string no file is written and the defaults apply.
    if(!kickOffConfig.empty())
      harness->writeFile("config/KickOffOwn.cfg", kickOffConfig);
    ASSERT_TRUE(harness->init());
  }

  // Take a fresh reference after another start(), since that destroys the harness the old one came
  // from.
  const KickOffOwnOutput& cycle()
  {
    harness->runCycles(1);
    return *harness->get<KickOffOwnOutput>();
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(KickOffOwnTest, StrikerKicksLongTowardsTheConfiguredPoint)
{
  start();
  const KickOffOwnOutput& output = cycle();
  EXPECT_TRUE(output.active);
  const SkillRequest& r = output.skillRequest;
  EXPECT_EQ(r.skill, SkillRequest::kick5);
  // The target without a configuration file: x 12, y 8. Pose2D takes the rotation first.
  EXPECT_EQ(r.kickTarget, Pose2D(0.0, 12.0, 8.0));
  EXPECT_EQ(r.angleTolerance, 0.05);
  EXPECT_EQ(r.kickMotion, MotionId::MOTION_COUNT);
  EXPECT_FALSE(r.kickMoveToOverride);
  EXPECT_EQ(r.kickSpeed, 100.0);
  EXPECT_FALSE(output.beamRequest.active);

  // The keys, read as floats and widened.
  start("desired_kickoff_pos.x=10.1\ndesired_kickoff_pos.y=-3\n");
  // 10.1 has no exact float value, so comparing with the double 10.1 would fail; -3 is exact in
  // both types and needs no cast.
  EXPECT_EQ(cycle().skillRequest.kickTarget, Pose2D(0.0, static_cast<double>(10.1f), -3.0));
}

TEST_F(KickOffOwnTest, InactiveForOtherRolesAndPlayModes)
{
  start();
  struct Case
  {
    int role;
    int playMode;
  };
  // Each case breaks just one of the two conditions, role or play mode, so a missing check on
  // either would show.
  for(const Case& c : {Case{2, ownKickOff}, Case{0, ownKickOff}, Case{1, oppKickOff}, Case{1, playOn}})
  {
    harness->fed<PlayerRole>().roleInt = c.role;
    harness->fed<Gamestate>().playmodeInt = c.playMode;
    EXPECT_FALSE(cycle().active) << c.role << " " << c.playMode;
  }
}

TEST_F(KickOffOwnTest, FallenStrikerOnlyStandsUpAndReadsNoConfiguration)
{
  start();
  harness->fed<FallState>().orientation = FallOrientation::fallenBackwards;
  const KickOffOwnOutput& output = cycle();
  EXPECT_TRUE(output.active);
  EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
  EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(output.skillRequest.motionRequest.specialActionRequest, 2);
  // A default target shows that no kick was prepared beside the stand-up action.
  EXPECT_EQ(output.skillRequest.kickTarget, Pose2D());
  // The test wrote no configuration itself, so finding the key in the file after the stop would
  // mean that the run had put it there.
  harness->stop();
  EXPECT_EQ(harness->readFile("config/KickOffOwn.cfg").find("desired_kickoff_pos"), std::string::npos);
}

TEST(KickOffOwnFall, FallenStrikerGetsTheStandUpActionThroughBothCombinators)
{
  // The chain under test: the output of KickOffOwn goes through BehaviorCombinator to
  // SkillCombinator, which provides the MotionRequest checked at the end.
  ModuleHarness harness(processConfig({"KickOffOwn KickOffOwnOutput", "BehaviorCombinator SkillRequest",
                                       "BehaviorCombinator BeamRequest", "SkillKick SkillKickOutput",
                                       "SkillCombinator MotionRequest"}));
  feed<FieldDimensions, BallPos, LocalBallPos, RobotPose, FallState, PlayerRole, FrameInfo, Gamestate, BallPercept,
       ForceData, SkillKickParameters, SkillMoveToPosOutput, SkillGetBallOutput,
       SkillDribbleOutput>(harness, fillDefaults);
  harness.fed<Gamestate>().playmodeInt = ownKickOff;
  harness.fed<PlayerRole>().roleInt = 1;
  harness.fed<FallState>().orientation = FallOrientation::fallenForwards;
  harness.enableLog(true);
  ASSERT_TRUE(harness.init());
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(output.find("[BehaviorCombinator] active behavior: KickOffOwn\n"), std::string::npos) << output;
  EXPECT_NE(output.find("[SkillCombinator] skill NONE\n"), std::string::npos) << output;
  const MotionRequest& motion = *harness.get<MotionRequest>();
  EXPECT_EQ(motion.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(motion.specialActionRequest, 1); // stand up from the front
}
