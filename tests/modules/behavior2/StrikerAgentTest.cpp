// The second striker in the real agent on ground truth: the exploration log
// is only written when it exists at the start, and the penalty mode from the
// command line.

#include <gtest/gtest.h>

#include <string>

#include "SetPlayAgentModules.h"

using formationtest::FormationAgentRun;
using formationtest::Situation;
using namespace setplaytest;

namespace
{
/**
 * A strong kick and its outcome: in the first 15 s of the game (no kick-off
 * of the opponents seen yet) a strong kick starts; with the ball more than
 * 2 m away it ends once 17 s have passed, and its outcome is due 5 s later.
 */
void strongKickTrial(FormationAgentRun& run)
{
  const Situation s = situation(5, "PlayOn", -3.0, 1.0, 0.0, 0.0);
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  run.now = 17.5;
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  run.now = 23.0;
  for(int i = 0; i < 3; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  EXPECT_NE(run.agent.output().find("[BehaviorCombinator] active behavior: Striker\n"), std::string::npos);
}
} // namespace

TEST(StrikerAgent, WithoutAnExplorationLogNoneIsCreated)
{
  FormationAgentRun run;
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  strongKickTrial(run);
  ASSERT_TRUE(run.stop()) << run.agent.output();
  EXPECT_FALSE(run.agent.fileExists("exploration.log"));
}

TEST(StrikerAgent, AnExplorationLogPresentAtTheStartGetsTheOutcome)
{
  FormationAgentRun run;
  run.agent.writeFile("exploration.log", "");
  ASSERT_TRUE(startWithBehaviours(run)) << run.agent.output();
  strongKickTrial(run);
  ASSERT_TRUE(run.stop()) << run.agent.output();
  // No approach of an opponent was ever measured: 100000 ms. The ball did not move.
  EXPECT_EQ(run.agent.readFile("exploration.log"), "striker.strongKick  result  100000 0\n");
}

TEST(StrikerAgent, PenaltyModeFromTheCommandLinePrintsOnce)
{
  FormationAgentRun run;
  // Configuration files hold bools as numbers ("true" would read as false).
  ASSERT_TRUE(startWithBehaviours(run, {"-c", "Striker2.penaltymode=1"})) << run.agent.output();
  const Situation s = situation(5, "PlayOn", 11.0, 0.0, 11.8, 0.0); // 3.5 m from the kick target
  for(int i = 0; i < 10; ++i)
    ASSERT_NE(run.cycle(s), "") << run.agent.output();
  ASSERT_TRUE(run.stop()) << run.agent.output();
  EXPECT_EQ(count(run.agent.output(), "penalty kick!\n"), 1) << run.agent.output();
  EXPECT_NE(run.agent.output().find("[BehaviorCombinator] active behavior: Striker\n"), std::string::npos);
}
