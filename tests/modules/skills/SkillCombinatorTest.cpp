/*
 * Checks how the combinator picks one skill's motion request, copies it to the output and derives
 * the speed command for walking from it. Each test calls start(), fills the shared inputs and runs
 * cycles through cycle(), which also returns the line logged for the decision. The log shows which
 * source was chosen, while motion() shows what was copied. The output persists between cycles, and
 * some tests depend on that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ModuleHarness.h"
#include "SkillInputs.h"
#include "modules/motion/representations/MotionRequest.h"

using skillstest::SkillHarness;
using testsupport::ModuleHarness;

namespace
{
class SkillCombinatorTest : public testing::Test
{
protected:
  void start(bool withWalkCorrection = false)
  {
    harness = std::make_unique<SkillHarness>(in, "SkillCombinator MotionRequest");
    harness->feed<SkillRequest, SkillMoveToPosOutput, SkillGetBallOutput, SkillKickOutput, SkillDribbleOutput>();
    if(withWalkCorrection)
      harness->feed<WalkCorrection>();
    // cycle() reads the decision from the log, so logging has to be on.
    harness->enableLog(true);
    ASSERT_TRUE(harness->init());
  }

  /** Runs one cycle and returns the combinator's log line. */
  std::string cycle()
  {
    const std::string output = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
    const std::size_t at = output.find("[SkillCombinator] ");
    EXPECT_NE(at, std::string::npos) << output;
    if(at == std::string::npos)
      return "";
    EXPECT_EQ(output.find("[SkillCombinator] ", at + 1), std::string::npos) << "one line per cycle: " << output;
    // 18 is the length of the searched prefix, including its trailing space.
    const std::size_t begin = at + 18;
    // If no newline follows, the count becomes larger than the text and substr returns the rest.
    return output.substr(begin, output.find('\n', begin) - begin);
  }

  const MotionRequest& motion() const { return *harness->get<MotionRequest>(); }

  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};

// Distinct motion requests per source, so the copied one can be recognised.
void markSources(skillstest::Inputs& in)
{
  in.skillRequest.motionRequest.motion = MotionId::SPECIAL_ACTION;
  in.skillRequest.motionRequest.specialActionRequest = 2;
  in.skillMoveToPosOutput.motionRequest.motion = MotionId::WALK;
  in.skillMoveToPosOutput.motionRequest.walkRequest = Pose2D(0.1, 300.0, 20.0);
  in.skillKickOutput.motionRequest.motion = MotionId::KICK_5;
  in.skillKickOutput.motionRequest.kickSpeed = 77.0;
  in.skillDribbleOutput.motionRequest.motion = MotionId::STAND;
  // The get-ball output keeps its constructed motion (dead): that skill never writes one.
}
} // namespace

TEST_F(SkillCombinatorTest, SelectionRules)
{
  start();
  markSources(in);
  struct Case
  {
    int skill;
    bool moveToPos, getBall, kick, kickMoveTo, dribble;
    const char* line;
    int motion;
  };
  // Columns follow the struct: skill, then the active flags. Skill 0 beats every active output.
  // Otherwise an active move-to-position output wins over get-ball and dribble, and over a kick
  // that itself asks for a move. Rows two and three differ only in that last flag, and the result
  // changes from walking to kicking.
  const Case cases[] = {
    {0, true, true, true, false, true, "skill NONE", MotionId::SPECIAL_ACTION},
    {3, true, false, true, true, false, "skill MOVETOPOS", MotionId::WALK},
    {3, true, false, true, false, false, "skill KICK", MotionId::KICK_5},
    {4, false, false, true, false, false, "skill KICK", MotionId::KICK_5},
    {5, false, false, true, false, false, "skill KICK", MotionId::KICK_5},
    {1, true, false, false, false, false, "skill MOVETOPOS", MotionId::WALK},
    {2, true, true, false, false, false, "skill MOVETOPOS", MotionId::WALK},
    {2, false, true, false, false, false, "skill GETBALL", MotionId::DEAD},
    {6, false, false, false, false, true, "skill DRIBBLE", MotionId::STAND},
    {6, true, false, false, false, true, "skill MOVETOPOS", MotionId::WALK},
  };
  for(const Case& c : cases)
  {
    // Each row writes all the flags, because the inputs keep their values from the row before.
    in.skillRequest.skill = c.skill;
    in.skillMoveToPosOutput.active = c.moveToPos;
    in.skillGetBallOutput.active = c.getBall;
    in.skillKickOutput.active = c.kick;
    in.skillKickOutput.moveToRequest.active = c.kickMoveTo;
    in.skillDribbleOutput.active = c.dribble;
    EXPECT_EQ(cycle(), c.line) << "skill " << c.skill;
    EXPECT_EQ(motion().motion, c.motion) << "skill " << c.skill;
  }
}

TEST_F(SkillCombinatorTest, CopiesEveryValueOfTheSourceAndDerivesTheSpeedCommand)
{
  start();
  markSources(in);
  in.skillRequest.skill = 0;
  in.skillRequest.motionRequest.walkRequest = Pose2D(-0.3, 120.0, -40.0);
  in.skillRequest.motionRequest.kickSpeed = 55.0;
  // Deliberately not speed mode, so that the check below shows the mode being replaced while the
  // rest of the command is copied.
  in.skillRequest.motionRequest.complexWalkRequest.mode = WalkRequest::targetMode;
  in.skillRequest.motionRequest.complexWalkRequest.target = Pose2D(1.0, 2.0, 3.0);
  in.skillRequest.motionRequest.complexWalkRequest.kickType = 5;
  EXPECT_EQ(cycle(), "skill NONE");
  const MotionRequest& m = motion();
  EXPECT_EQ(m.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(m.specialActionRequest, 2);
  EXPECT_EQ(m.kickSpeed, 55.0);
  EXPECT_EQ(m.walkRequest, Pose2D(-0.3, 120.0, -40.0));
  EXPECT_EQ(m.complexWalkRequest.mode, WalkRequest::speedMode) << "always speed mode";
  EXPECT_EQ(m.complexWalkRequest.speed, Pose2D(-0.3, 120.0, -40.0));
  EXPECT_EQ(m.complexWalkRequest.target, Pose2D(1.0, 2.0, 3.0)) << "target and kick fields copied unchanged";
  EXPECT_EQ(m.complexWalkRequest.kickType, 5);
}

TEST_F(SkillCombinatorTest, UnknownSkillKeepsThePreviousRequestAndRederivesTheSpeed)
{
  start();
  markSources(in);
  in.skillMoveToPosOutput.active = true;
  in.skillRequest.skill = 1;
  // This first cycle puts a walk request in the output, which the error cycles below must leave in
  // place.
  EXPECT_EQ(cycle(), "skill MOVETOPOS");

  // A target-mode command set from outside is overwritten with the walk speed, in speed mode.
  MotionRequest& m = *harness->get<MotionRequest>();
  // Written straight into the module's output. Only the first pass of the loop meets these altered
  // values, since that cycle already restores them.
  m.complexWalkRequest.mode = WalkRequest::targetMode;
  m.complexWalkRequest.speed = Pose2D();
  in.skillMoveToPosOutput.active = false;
  // 7 and -1 match no skill. 2 and 6 do, but their outputs are inactive, which ends in the same
  // error.
  for(const int skill : {7, -1, 2, 6})
  {
    in.skillRequest.skill = skill;
    EXPECT_EQ(cycle(), "Error: No skill running and SkillRequest not NONE!") << skill;
    EXPECT_EQ(m.motion, MotionId::WALK) << "the robot keeps doing what it did";
    EXPECT_EQ(m.walkRequest, Pose2D(0.1, 300.0, 20.0));
    EXPECT_EQ(m.complexWalkRequest.mode, WalkRequest::speedMode);
    EXPECT_EQ(m.complexWalkRequest.speed, Pose2D(0.1, 300.0, 20.0));
  }
}

TEST_F(SkillCombinatorTest, WalkCorrectionIsAddedToTheRotationWithoutAccumulating)
{
  start(true);
  in.walkCorrection.rotationCorrection = 0.05;
  in.skillMoveToPosOutput.active = true;
  in.skillMoveToPosOutput.motionRequest.walkRequest = Pose2D(0.2, 500.0, 0.0);
  in.skillRequest.skill = 1;
  // The correction is added to the plain walk rotation anew in each cycle: 0.2 + 0.05 = 0.25.
  // Adding it to the previous result would give 0.35 by the third.
  for(int i = 0; i < 3; ++i)
  {
    cycle();
    EXPECT_DOUBLE_EQ(motion().complexWalkRequest.speed.rotation, 0.25);
    EXPECT_DOUBLE_EQ(motion().walkRequest.rotation, 0.2) << "the plain walk speed is not corrected";
  }
  in.skillMoveToPosOutput.active = false;
  // No source is copied now, but the speed is still derived from the kept walk request, so
  // repeated errors do not add up either.
  in.skillRequest.skill = 9; // error: the kept request is corrected again, once
  cycle();
  cycle();
  EXPECT_DOUBLE_EQ(motion().complexWalkRequest.speed.rotation, 0.25);
}

TEST_F(SkillCombinatorTest, WithoutWalkCorrectionTheSpeedRotationEqualsTheWalkRotation)
{
  start(false);
  // Set but not fed to the module, so it must have no effect. With nothing added, the rotation can
  // be compared exactly.
  in.walkCorrection.rotationCorrection = 0.05; // published by nobody
  in.skillRequest.skill = 0;
  in.skillRequest.motionRequest.walkRequest = Pose2D(0.123, 1.0, 2.0);
  cycle();
  EXPECT_EQ(motion().complexWalkRequest.speed.rotation, 0.123);
}
