// The goalie in the real agent on ground truth: positioning and clearing,
// and the configuration keys it leaves in its file.

#include <gtest/gtest.h>

#include <string>

#include "SetPlayAgentModules.h"

using formationtest::FormationAgentRun;
using formationtest::Situation;
using testsupport::contains;
using namespace setplaytest;

TEST(GoalieBehaviorAgent, PositionsBetweenGoalAndBallAndListsOnlyTheKeysItRead)
{
  FormationAgentRun run;
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  const Situation s = situation(1, "PlayOn", -14.0, 0.0, -3.0, 0.0);
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  ASSERT_TRUE(run.agent.waitForOutput("[Goalie] positioning\n", 5000)) << run.agent.output();
  ASSERT_TRUE(run.agent.waitForOutput("[BehaviorCombinator] active behavior: Goalie\n", 5000)) << run.agent.output();
  EXPECT_FALSE(contains(run.agent.output(), "[Goalie] closest player")) << run.agent.output();
  // A third of the way to the ball is more than 3 m: the spot is 3 m out, 2 m
  // from the robot, which walks there in steps of 1.5 m.
  const std::string request = run.get("SkillRequest", s);
  EXPECT_TRUE(contains(request, "[skill] 1 ")) << request;
  EXPECT_TRUE(contains(request, "[target] {[rotation] 0.000000 [x] -12.500000 [y] 0.000000 }")) << request;
  ASSERT_TRUE(run.stop()) << run.agent.output();

  const std::string file = run.agent.readFile("config/Goalie.cfg");
  for(const char* key : {"penaltymode=0", "maxGotoBallDistance=5", "maxDistanceToGoal=3", "maxWalkTargetDistance=1.5"})
    EXPECT_TRUE(contains(file, key)) << key << "\n" << file;
  for(const char* key : {"alwaysGotoBallDistance", "halfToleranceDistance"})
    EXPECT_FALSE(contains(file, key)) << key << "\n" << file;
}

TEST(GoalieBehaviorAgent, ClearsABallNearTheGoal)
{
  FormationAgentRun run;
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  const Situation s = situation(1, "PlayOn", -14.0, 0.0, -13.5, 0.3);
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  ASSERT_TRUE(run.agent.waitForOutput("[Goalie] closest player\n", 5000)) << run.agent.output();
  EXPECT_TRUE(contains(run.agent.output(), "[BehaviorCombinator] active behavior: Goalie\n"));
  const std::string request = run.get("SkillRequest", s);
  EXPECT_TRUE(contains(request, "[skill] 3 ")) << request;
  ASSERT_TRUE(run.stop()) << run.agent.output();
  const std::string file = run.agent.readFile("config/Goalie.cfg");
  EXPECT_TRUE(contains(file, "halfToleranceDistance=2")) << file;
  EXPECT_FALSE(contains(file, "maxDistanceToGoal")) << file;
}
