// The blocking spot of BlockOpponent on the simulated 30 x 20 m field, with
// the world and the teammates' reports from a stand-in.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FormationAgentRun.h"
#include "FormationFeeds.h"
#include "modules/behavior2/BlockOpponent.h"
#include "support/AgentProcess.h"
#include "support/ModuleHarness.h"

using formationtest::robot;
using formationtest::feedWorld;
using formationtest::World;
using testsupport::ModuleHarness;

namespace
{
// Runs BlockOpponent alone. A test describes ball, opponents, teammates and own pose in world(),
// and cycle() feeds them and returns the result. World and harness are new for each test, but
// within a test the module keeps its state from cycle to cycle.
class BlockingPositionTest : public testing::Test
{
protected:
  void SetUp() override
  {
    world() = World();
    harness = std::make_unique<ModuleHarness>("[main]\nBlockOpponent BlockPosition\n");
    // These inputs have no provider in the module list. Two of them, TeamRobotPose and
    // TeamOtherRobots, are what the order tests at the end leave out.
    harness->setDefaults<FieldDimensions, RobotPose, BallPos, PlayerInfo, TeamRobotPose, TeamOtherRobots, OtherRobots>();
    ASSERT_TRUE(harness->init());
  }

  // Returns a reference into the harness, so a later cycle may change what an earlier result
  // shows.
  const BlockPosition& cycle()
  {
    feedWorld(*harness, world());
    harness->runCycles(1);
    return *harness->get<BlockPosition>();
  }

  World& world() { return theWorld; }

  World theWorld;
  std::unique_ptr<ModuleHarness> harness;
};

// Compares with a small tolerance because the spot comes from distances and directions, which are
// not exact in floating point.
void expectAt(const BlockPosition& block, double x, double y)
{
  EXPECT_TRUE(block.active);
  EXPECT_NEAR(block.position.x, x, 1e-6);
  EXPECT_NEAR(block.position.y, y, 1e-6);
}
} // namespace

// Two points lie on the line from the opponent to the ball: the block point 0.5 m from the
// opponent, used for measuring distances, and the spot that is returned.
TEST_F(BlockingPositionTest, SpotIsSixTenthsInFrontOfTheOpponentOrCloserWhenTheRobotIsNear)
{
  world().ball = Vector2<>(0.0, 0.0);
  world().opponents = {robot(1, 3.0, 0.0)}; // block point (2.5, 0)
  world().pose = Pose2D(0.0, 0.0, 2.0);
  // 3.0 - 0.6 = 2.4. The robot is about 3.2 m from the block point, so the full distance applies.
  expectAt(cycle(), 2.4, 0.0);

  // 0.4 m from the block point: the spot moves towards the opponent.
  world().pose = Pose2D(0.0, 2.5, 0.4);
  // The gap to the opponent shrinks from 0.6 m to 0.4 m, as 3.0 - 0.4 = 2.6.
  expectAt(cycle(), 2.6, 0.0);
}

TEST_F(BlockingPositionTest, TheNearestUncoveredBlockPointWins)
{
  world().ball = Vector2<>(0.0, 0.0);
  world().opponents = {robot(1, 3.0, 0.0), robot(2, 5.0, 0.0)};
  // About 1.1 m from the second block point (4.5, 0) and 2.7 m from the first (2.5, 0), so
  // opponent 2 is chosen: 5.0 - 0.6 = 4.4.
  world().pose = Pose2D(0.0, 5.0, 1.0);
  expectAt(cycle(), 4.4, 0.0);
}

TEST_F(BlockingPositionTest, CandidatesAreOpponentsInTheBandAroundTheBallAndAwayFromIt)
{
  struct Case
  {
    const char* what;
    Vector2<> ball;
    Vector2<> opponent;
    bool active;
  };
  // The limits along x are strict: an opponent counts between 1 m behind and 6 m ahead of the
  // ball. The rows behind the ball have y = 2.5, so the opponent is far enough from the ball and
  // the band alone decides. At 1.5 m from the ball it counts only in the opponent penalty area.
  const Case cases[] = {
    {"1.5 m from the ball in midfield", {0.0, 0.0}, {1.5, 0.0}, false},
    {"1.5 m from the ball in the opponent penalty area", {12.5, 0.5}, {14.0, 0.5}, true},
    {"exactly 1 m behind the ball", {0.0, 0.0}, {-1.0, 2.5}, false},
    {"just inside 1 m behind the ball", {0.0, 0.0}, {-0.99, 2.5}, true},
    {"exactly 6 m ahead of the ball", {0.0, 0.0}, {6.0, 0.0}, false},
    {"just inside 6 m ahead of the ball", {0.0, 0.0}, {5.99, 0.0}, true},
  };
  for(const Case& c : cases)
  {
    world().ball = c.ball;
    world().opponents = {robot(1, c.opponent.x, c.opponent.y)};
    // Placed relative to the ball so that the robot is less than 6 m from the block point and not
    // on it; otherwise a row could be inactive for another reason.
    world().pose = Pose2D(0.0, c.ball.x + 2.0, c.ball.y - 2.0);
    EXPECT_EQ(cycle().active, c.active) << c.what;
  }
  // In the opponent penalty area the spot is the opponent itself.
  world().ball = Vector2<>(12.5, 0.5);
  world().opponents = {robot(1, 14.0, 0.5)};
  world().pose = Pose2D(0.0, 12.0, -1.0);
  expectAt(cycle(), 14.0, 0.5);
}

TEST_F(BlockingPositionTest, ABlockPointCoveredByANearerTeammateIsSkipped)
{
  world().ball = Vector2<>(0.0, 0.0);
  world().opponents = {robot(1, 3.0, 0.0)};       // block point (2.5, 0)
  world().teammates = {robot(4, 2.5, 0.5)};       // 0.5 m from it
  world().pose = Pose2D(0.0, 2.5, 3.0);           // 3 m from it
  // The teammate is 0.5 m from the block point and this robot 3 m, so the opponent is left to the
  // teammate and no other candidate remains.
  EXPECT_FALSE(cycle().active);
  world().pose = Pose2D(0.0, 2.5, -0.4);          // 0.4 m from it: nearer than the teammate
  expectAt(cycle(), 2.6, 0.0);
  // A teammate 0.8 m from the block point does not cover it.
  world().teammates = {robot(4, 2.5, 0.8)};
  world().pose = Pose2D(0.0, 2.5, 3.0);
  expectAt(cycle(), 2.4, 0.0);
}

TEST_F(BlockingPositionTest, TiesGoToTheFirstOpponentInListOrder)
{
  world().ball = Vector2<>(0.0, 0.0);
  // Both block points are about 1.8 m away: 1 m along one axis and 1.5 m along the other.
  world().pose = Pose2D(0.0, 1.5, 1.5); // as far from (2.5, 0) as from (0, 2.5)
  world().opponents = {robot(1, 3.0, 0.0), robot(2, 0.0, 3.0)};
  expectAt(cycle(), 2.4, 0.0);
  // The same opponents in reverse order give the other result, so the place in the list decides
  // and not the player number.
  world().opponents = {robot(2, 0.0, 3.0), robot(1, 3.0, 0.0)};
  expectAt(cycle(), 0.0, 2.4);
}

TEST_F(BlockingPositionTest, NoSpotWhenTooFarOrAlreadyOnIt)
{
  world().ball = Vector2<>(0.0, 0.0);
  world().opponents = {robot(1, 3.0, 0.0)};
  // A valid spot first, so that there is an old position to compare with below.
  world().pose = Pose2D(0.0, 0.0, 2.0);
  expectAt(cycle(), 2.4, 0.0);

  // From -3.5 to 2.5 is exactly 6 m, and the limit itself is already too far.
  world().pose = Pose2D(0.0, -3.5, 0.0); // 6.0 m from the block point
  const BlockPosition& far = cycle();
  EXPECT_FALSE(far.active);
  // An inactive result still carries the old coordinates, so a reader has to check active before
  // using them.
  EXPECT_NEAR(far.position.x, 2.4, 1e-6) << "the position keeps its last value";

  world().pose = Pose2D(0.0, 2.5, 0.0); // on the block point
  EXPECT_FALSE(cycle().active);

  world().opponents.clear();
  world().pose = Pose2D(0.0, 0.0, 2.0);
  EXPECT_FALSE(cycle().active);
}

TEST_F(BlockingPositionTest, PlayersAheadCountsReportedTeammatesAndTheEchoedOwnPose)
{
  struct Case
  {
    int teammatesAhead;
    bool selfAhead;
    int expected;
  };
  // The count is limited to 2 to 4: nobody ahead still gives 2, and five teammates plus the robot
  // itself give 4. In between it is the plain sum, as 2 + 1 = 3.
  const Case cases[] = {{0, false, 2}, {2, false, 2}, {2, true, 3}, {3, true, 4}, {5, true, 4}};
  // With the ball at x = -2 a player is ahead beyond x = 1, so 1.01 counts and 1.0 does not.
  world().ball = Vector2<>(-2.0, 0.0);
  world().unum = 7;
  for(const Case& c : cases)
  {
    world().teamTeammates.clear();
    for(int i = 0; i < c.teammatesAhead; ++i)
      world().teamTeammates.push_back(robot(2 + i, 1.01, i));
    // Exactly 3 m ahead does not count; nor does this player's own entry.
    world().teamTeammates.push_back(robot(9, 1.0, 0.0));
    // This entry has the own number 7 and is far ahead, yet it must not count. The robot itself
    // enters the count through teamRobotPose, and using both would count it twice.
    world().teamTeammates.push_back(robot(7, 5.0, 0.0));
    world().teamRobotPose = Pose2D(0.0, c.selfAhead ? 4.0 : 0.0, 0.0);
    EXPECT_EQ(cycle().playersAhead, c.expected) << c.teammatesAhead << " ahead, self " << c.selfAhead;
  }
}

// Leaves out the two representations with the teammates' reports. init() has to fail and name each
// of them together with the module that needs it.
TEST(BlockingPositionOrder, WithoutTheTeammatesReportsTheExecutionOrderNamesThem)
{
  ModuleHarness harness("[main]\nBlockOpponent BlockPosition\n");
  harness.setDefaults<FieldDimensions, RobotPose, BallPos, PlayerInfo, OtherRobots>();
  // Starts as true, so the check below passes only if init() really returned false.
  bool initialized = true;
  const std::string output = ModuleHarness::captureOutput([&] { initialized = harness.init(); });
  EXPECT_FALSE(initialized);
  EXPECT_NE(output.find("Process main: Could not create execution order!"), std::string::npos) << output;
  EXPECT_NE(output.find("TeamRobotPose (required by BlockOpponent)"), std::string::npos) << output;
  EXPECT_NE(output.find("TeamOtherRobots (required by BlockOpponent)"), std::string::npos) << output;
  EXPECT_NE(output.find("Could not initialize main process!"), std::string::npos) << output;
}

TEST(BlockingPositionOrder, TheAgentWithoutTeamCommunicationDoesNotStart)
{
  // The behaviour configuration of the agent tests without the module that
  // provides what the teammates report.
  std::string modules;
  // Copies the configuration line by line without those that begin with "BeliefShare ". The 12
  // characters compared include the blank, so a longer module name with the same beginning would
  // stay.
  for(const std::string& line : testsupport::splitLines(formationtest::behaviorModules))
    if(line.compare(0, 12, "BeliefShare ") != 0)
      modules += line + "\n";
  testsupport::AgentProcess agent;
  // Replaces the module configuration before the program is started, as the execution order is
  // worked out during its start.
  agent.writeFile("config/modules.cfg", modules);
  // Nothing runs; the program closes in order after the report, with the failure status.
  EXPECT_EQ(agent.run({}, 10000), 1) << agent.output();
  const std::string output = agent.output();
  // The missing start message shows that the process was not started first and stopped afterwards.
  EXPECT_EQ(output.find("Process main started."), std::string::npos) << output;
  EXPECT_NE(output.find("Process main: Could not create execution order!"), std::string::npos) << output;
  EXPECT_NE(output.find("TeamRobotPose (required by BlockOpponent)"), std::string::npos) << output;
  EXPECT_NE(output.find("TeamOtherRobots (required by BlockOpponent)"), std::string::npos) << output;
  EXPECT_NE(output.find("Could not initialize main process!"), std::string::npos) << output;
}
