// Role assignment in the real agent on the simulator's ground truth: the
// role read over the debug port and the behaviour the combinator chooses.

#include <gtest/gtest.h>

#include <string>

#include "FormationAgentRun.h"

using formationtest::FormationAgentRun;
using formationtest::Situation;
using testsupport::contains;

namespace
{
Situation playOn(int unum, double x, double y)
{
  Situation s;
  s.unum = unum;
  s.playMode = "PlayOn";
  s.x = x;
  s.y = y;
  s.ballX = 0.0;
  s.ballY = 0.0;
  return s;
}
} // namespace

TEST(RoleAgent, PlayerOneAloneIsTheGoalie)
{
  FormationAgentRun run;
  ASSERT_TRUE(run.start()) << run.agent.output();
  const Situation s = playOn(1, -14.0, 0.0);
  run.cycle(s);
  const std::string role = run.get("PlayerRole", s);
  EXPECT_TRUE(contains(role, "[roleInt] 0 ")) << role;
  ASSERT_TRUE(run.stop()) << run.agent.output();
}

TEST(RoleAgent, PlayerFiveAloneIsTheStrikerAndClosestToTheBall)
{
  FormationAgentRun run;
  ASSERT_TRUE(run.start()) << run.agent.output();
  const Situation s = playOn(5, -3.0, 1.0);
  run.cycle(s);
  const std::string role = run.get("PlayerRole", s);
  EXPECT_TRUE(contains(role, "[roleInt] 1 ")) << role;
  EXPECT_TRUE(contains(role, "[closestToBall] true")) << role;
  ASSERT_TRUE(run.stop()) << run.agent.output();
}

TEST(RoleAgent, PlayerFiveBehindATeammateAtTheBallSupports)
{
  FormationAgentRun run;
  ASSERT_TRUE(run.start()) << run.agent.output();
  Situation s = playOn(5, -5.0, 0.0);
  s.robots = {{"Veltrunes", 3, -0.5, 0.0}};
  run.cycle(s);
  const std::string role = run.get("PlayerRole", s);
  EXPECT_TRUE(contains(role, "[roleInt] 2 ")) << role;
  EXPECT_TRUE(contains(role, "[closestToBall] false")) << role;
  // Behind the teammate with nobody to its right: the right position of the
  // supporter line level with the ball.
  EXPECT_TRUE(contains(role, "[pose] {[rotation] 0.000000 [x] 0.000000 [y] -2.000000 }")) << role;
  ASSERT_TRUE(run.agent.waitForOutput("[BehaviorCombinator] active behavior: Supporter\n", 5000))
    << run.agent.output();
  EXPECT_TRUE(contains(run.agent.output(), "[SkillCombinator] skill MOVETOPOS\n")) << run.agent.output();
  ASSERT_TRUE(run.stop()) << run.agent.output();
}
