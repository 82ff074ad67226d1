// The goalie's clearing kick through the behaviour combinator, the kick
// skill and the skill combinator: the kick motion is requested for exactly
// one cycle, timed on the stepping phase, then the robot stands.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SetPlayFeeds.h"
#include "math/Common.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
/** The line a log wrote this cycle, without its "[name] " prefix; "" when none. */
std::string lineOf(const std::string& output, const std::string& name)
{
  const std::string prefix = "[" + name + "] ";
  const std::size_t at = output.find(prefix);
  if(at == std::string::npos)
    return "";
  const std::size_t begin = at + prefix.size();
  return output.substr(begin, output.find('\n', begin) - begin);
}
} // namespace

TEST(GoalieKickTiming, OneCycleOfKickMotionThenStandForHalfASecond)
{
  std::vector<std::string> lines;
  for(const char* line : {"Goalie GoalieOutput", "BehaviorCombinator SkillRequest", "BehaviorCombinator BeamRequest",
                          "SkillKick SkillKickOutput", "SkillCombinator MotionRequest"})
    lines.push_back(line);
  ModuleHarness harness(processConfig(lines));
  feed<Gamestate, FieldDimensions, PlayerInfo, PlayerRole, FallState, RobotPose, BallPos, LocalBallPos, OtherRobots,
       FrameInfo, BallPercept, ForceData, SkillKickParameters, SkillMoveToPosOutput, SkillGetBallOutput,
       SkillDribbleOutput>(harness, fillDefaults);
  harness.fed<PlayerRole>().roleInt = 0;
  // A speed kick with the left foot, the ball straight ahead of that foot.
  KickParameters kick;
  kick.kickWithLeft = true;
  kick.angle = 0.0;
  kick.foot = Vector2<>(0.09, 0.07);
  kick.footDistMax = 0.08;
  kick.approachSpeed = 1.0;
  kick.dist = 0.05;
  kick.distAngleStart = pi / 8.0;
  kick.distAngleFactor = 0.15;
  kick.distMax = 0.3;
  kick.waitBeforeKick = 0.0;
  SkillKickParameters& parameters = harness.fed<SkillKickParameters>();
  parameters.kicks[MotionId::KICK_2] = kick;
  parameters.valid = true;
  // The robot at the approach pose: the ball at the foot's contact point,
  // 1.09 m from the goal centre (the goalie clears).
  setRobot(harness, -14.0, 0.0);
  setBall(harness, -14.0 + 0.09, 0.07);
  ForceData& force = harness.fed<ForceData>();
  force.updatedLeft = force.updatedRight = true;
  const FrameInfo& frame = harness.fed<FrameInfo>();
  harness.enableLog(true);
  ASSERT_TRUE(harness.init());

  // Single support alternating between the feet, one cycle each (20 ms).
  int kickTime = -1;
  int kicks = 0;
  // Until 500 ms after the kick, when the skill may approach the next one.
  for(int i = 0; i < 100 && (kickTime < 0 || frame.timeMs < kickTime + 500); ++i)
  {
    const bool rightSupport = i % 2 == 0;
    force.vectorRight = Vector3<>(0.0, 0.0, rightSupport ? 200.0 : 5.0);
    force.vectorLeft = Vector3<>(0.0, 0.0, rightSupport ? 5.0 : 200.0);
    advance(harness, 20);
    const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
    EXPECT_EQ(lineOf(output, "BehaviorCombinator"), "active behavior: Goalie");
    EXPECT_EQ(lineOf(output, "Goalie"), "closest player");
    const int motion = harness.get<MotionRequest>()->motion;
    const std::string skillLine = lineOf(output, "SkillCombinator");
    if(MotionId::isSpeedKick(motion))
    {
      ++kicks;
      EXPECT_EQ(skillLine, "skill KICK");
      EXPECT_EQ(motion, MotionId::KICK_2);
      EXPECT_FALSE(rightSupport) << "the cycle after single support on the right foot ended";
      if(kickTime < 0)
        kickTime = frame.timeMs;
    }
    else if(kickTime >= 0 && frame.timeMs - kickTime < 500)
    {
      EXPECT_EQ(motion, MotionId::STAND) << frame.timeMs - kickTime;
      EXPECT_EQ(skillLine, "skill KICK");
      EXPECT_FALSE(harness.get<SkillKickOutput>()->moveToRequest.active);
    }
    else if(kickTime >= 0)
    {
      EXPECT_EQ(frame.timeMs - kickTime, 500);
      EXPECT_TRUE(harness.get<SkillKickOutput>()->moveToRequest.active) << "approaching again after 500 ms";
    }
  }
  EXPECT_GE(kickTime, 0) << "no kick";
  EXPECT_EQ(kicks, 1);
}
