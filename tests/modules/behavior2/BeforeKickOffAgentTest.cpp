// Placement before the kick-off in the real agent: beams sent to a fake
// server that reports the true pose, the log lines, the configuration file
// and the walk during the opponent's kick-off.

#include <gtest/gtest.h>

#include <string>

#include "FormationAgentRun.h"

using formationtest::FormationAgentRun;
using formationtest::Situation;
using testsupport::contains;

namespace
{
Situation at(double x, double y, double heading)
{
  Situation s;
  s.unum = 2;
  s.playMode = "BeforeKickOff";
  s.x = x;
  s.y = y;
  s.heading = heading;
  return s;
}

// The beam comes last, right before the end of the message.
bool beams(const std::string& reply, const std::string& beam)
{
  const std::string tail = beam + "(syn)";
  return reply.size() >= tail.size() && reply.compare(reply.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

TEST(BeforeKickOffAgent, PlayerTwoIsBeamedToItsSpotUntilItStandsThere)
{
  FormationAgentRun run;
  ASSERT_TRUE(run.start()) << run.agent.output();

  std::string reply = run.cycle(at(-5.0, 3.0, 0.0));
  EXPECT_TRUE(beams(reply, "(beam -12 0 0)")) << reply;
  ASSERT_TRUE(run.agent.waitForOutput("[BeforeKickOff] position from config: kickOffPos_2_x=-0.800  "
                                      "kickOffPos_2_y=0.000  \n",
                                      5000))
    << run.agent.output();
  const std::string output = run.agent.output();
  EXPECT_TRUE(contains(output, "[BehaviorCombinator] active behavior: BeforeKickOff\n")) << output;
  EXPECT_TRUE(contains(output, "[BeforeKickOff] using unum 2\n")) << output;

  // On the spot (within 0.1 m and 0.2 rad) it is not beamed again.
  reply = run.cycle(at(-12.05, 0.0, 0.0));
  EXPECT_FALSE(contains(reply, "(beam")) << reply;
  EXPECT_TRUE(contains(reply, "(syn)")) << reply;
  reply = run.cycle(at(-11.8, 0.0, 0.0));
  EXPECT_TRUE(beams(reply, "(beam -12 0 0)")) << reply;
  reply = run.cycle(at(-12.0, 0.0, 0.25));
  EXPECT_TRUE(beams(reply, "(beam -12 0 0)")) << reply;

  ASSERT_TRUE(run.stop()) << run.agent.output();
  const std::string file = run.agent.readFile("config/BeforeKickOff.cfg");
  EXPECT_TRUE(contains(file, "kickOffPos_2_x=-0.8\n")) << file;
  EXPECT_TRUE(contains(file, "kickOffPos_2_y=0\n")) << file;
}

TEST(BeforeKickOffAgent, ACommandLineOverrideMovesTheSpot)
{
  FormationAgentRun run;
  ASSERT_TRUE(run.start({"-c", "BeforeKickOff.kickOffPos_2_y=0.5"})) << run.agent.output();
  const std::string reply = run.cycle(at(-5.0, 3.0, 0.0));
  EXPECT_TRUE(beams(reply, "(beam -12 5 0)")) << reply;
  ASSERT_TRUE(run.stop()) << run.agent.output();
}

TEST(BeforeKickOffAgent, DuringTheOpponentsKickOffTheRobotWalksInsteadOfBeaming)
{
  FormationAgentRun run;
  ASSERT_TRUE(run.start()) << run.agent.output();
  Situation s = at(-13.0, 0.0, 0.0);
  s.playMode = "KickOff_Right"; // the opponent's kick-off for the left team
  for(int i = 0; i < 5; ++i)
  {
    const std::string reply = run.cycle(s);
    ASSERT_TRUE(contains(reply, "(syn)")) << run.agent.output();
    EXPECT_FALSE(contains(reply, "(beam")) << reply;
  }
  ASSERT_TRUE(run.agent.waitForOutput("[MotionSelector] target motion from request: 0\n", 5000)) << run.agent.output();
  const std::string output = run.agent.output();
  EXPECT_TRUE(contains(output, "[BehaviorCombinator] active behavior: BeforeKickOff\n")) << output;
  EXPECT_TRUE(contains(output, "[SkillCombinator] skill MOVETOPOS\n")) << output;
  EXPECT_TRUE(contains(run.get("MotionRequest", s), "[motionInt] 0 ")) << run.agent.output();
  ASSERT_TRUE(run.stop()) << run.agent.output();
}
