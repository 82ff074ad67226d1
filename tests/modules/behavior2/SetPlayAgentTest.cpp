// Restarts in the real agent on ground truth: the behaviour the combinator
// chooses and what it asks the skill layer for.

#include <gtest/gtest.h>

#include <string>

#include "SetPlayAgentModules.h"

using formationtest::FormationAgentRun;
using formationtest::Situation;
using testsupport::contains;
using namespace setplaytest;

// Player 5 stands half a metre behind the ball with nobody else on the field. The kick target (12,
// 8) is checked twice, in the skill request and in config/KickOffOwn.cfg, so a new default has to
// be changed in both places.
TEST(SetPlayAgent, LoneStrikerTakesTheOwnKickOff)
{
  FormationAgentRun run;
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  const Situation s = situation(5, "KickOff_Left", -0.5, 0.0, 0.0, 0.0);
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  ASSERT_TRUE(run.agent.waitForOutput("[BehaviorCombinator] active behavior: KickOffOwn\n", 5000))
    << run.agent.output();
  const std::string request = run.get("SkillRequest", s);
  // The request is compared as text, so the skill appears as its number. The trailing space keeps
  // 5 from also matching 50.
  EXPECT_TRUE(contains(request, "[skill] 5 ")) << request;
  EXPECT_TRUE(contains(request, "[kickTarget] {[rotation] 0.000000 [x] 12.000000 [y] 8.000000 }")) << request;
  ASSERT_TRUE(run.stop()) << run.agent.output();
  const std::string file = run.agent.readFile("config/KickOffOwn.cfg");
  EXPECT_TRUE(contains(file, "desired_kickoff_pos.x=12")) << file;
  EXPECT_TRUE(contains(file, "desired_kickoff_pos.y=8")) << file;
}

TEST(SetPlayAgent, StrikerWaitsBeforeTheOpponentsFreeKick)
{
  FormationAgentRun run;
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  const Situation s = situation(5, "free_kick_right", -3.0, 1.0, 0.0, 0.0);
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  ASSERT_TRUE(run.agent.waitForOutput("[BehaviorCombinator] active behavior: FreekickOpp\n", 5000))
    << run.agent.output();
  const std::string request = run.get("SkillRequest", s);
  EXPECT_TRUE(contains(request, "[skill] 1 ")) << request;
  // The waiting point is 1.7 m from the ball towards the own goal. With the ball at the origin
  // that gives (-1.7, 0), and the player's own y of 1 plays no part.
  EXPECT_TRUE(contains(request, "[moveToRequest] {[active] true [target] {[rotation] 0.000000 [x] -1.700000 [y] 0.000000 }"))
    << request;
  // This also shows that the request got through to the skill layer, not only that the behaviour
  // wrote it.
  EXPECT_TRUE(contains(run.agent.output(), "[SkillCombinator] skill MOVETOPOS\n")) << run.agent.output();
  ASSERT_TRUE(run.stop()) << run.agent.output();
}

TEST(SetPlayAgent, SupporterInTheOwnGoalKickLinesUp)
{
  FormationAgentRun run;
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  // A teammate at the ball makes this player a supporter.
  Situation s = situation(5, "goal_kick_left", -6.0, 2.0, -13.0, 0.0);
  // Robot 3 is 0.3 m from the ball and this player more than 7 m away, so the role assignment
  // gives player 5 role 2 instead of the striker's 1.
  s.robots = {{"Veltrunes", 3, -13.3, 0.0}};
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  ASSERT_TRUE(run.agent.waitForOutput("[BehaviorCombinator] active behavior: GoalkickOwn\n", 5000))
    << run.agent.output();
  const std::string role = run.get("PlayerRole", s);
  EXPECT_TRUE(contains(role, "[roleInt] 2 ")) << role;
  const std::string request = run.get("SkillRequest", s);
  // Supporters line up at x = -12.8 and keep their own y, here the 2.0 of the situation.
  EXPECT_TRUE(contains(request, "[target] {[rotation] 0.000000 [x] -12.800000 [y] 2.000000 }")) << request;
  ASSERT_TRUE(run.stop()) << run.agent.output();
}
