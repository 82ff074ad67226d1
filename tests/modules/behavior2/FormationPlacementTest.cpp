// Supporter placement of Formation: forward spot, blocking, the supporter
// line and the defenders, on the simulated 30 x 20 m field (H = 15, W = 10,
// goal half width 1.05, penalty area 1.8 deep and 6 wide).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FormationFeeds.h"
#include "modules/behavior2/Formation.h"
#include "support/ModuleHarness.h"

using formationtest::robot;
using formationtest::feedWorld;
using formationtest::World;
using testsupport::ModuleHarness;

namespace
{
class FormationPlacementTest : public testing::Test
{
protected:
  void SetUp() override
  {
    world() = World();
    world().unum = 5;
  }

  void start(const std::string& formationConfig = "")
  {
    harness.reset();
    harness = std::make_unique<ModuleHarness>("[main]\nFormation PlayerRole\n");
    harness->setDefaults<FrameInfo, FieldDimensions, Gamestate, PlayerInfo, RobotPose, BallPos, LocalBallPos, OtherRobots,
                         LocalOtherRobots, BlockPosition>();
    if(!formationConfig.empty())
      harness->writeFile("config/Formation.cfg", formationConfig);
    ASSERT_TRUE(harness->init());
  }

  /**
   * Publishes the world for a direct call of the placement. Where a test
   * checks state kept between calls, this player is closest to the ball in
   * the cycle, so that the cycle itself does not place it.
   */
  void publish()
  {
    feedWorld(*harness, world());
    harness->runCycles(1);
  }

  Formation& formation() { return *harness->module<Formation>(); }

  World& world() { return theWorld; }

  World theWorld;
  std::unique_ptr<ModuleHarness> harness;
};

void expectPose(const Pose2D& pose, double x, double y, double rotation = 0.0, double tolerance = 1e-6)
{
  EXPECT_NEAR(pose.translation.x, x, tolerance);
  EXPECT_NEAR(pose.translation.y, y, tolerance);
  EXPECT_NEAR(pose.rotation, rotation, tolerance);
}

void expectAt(const Vector2<>& p, double x, double y)
{
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}
} // namespace

TEST_F(FormationPlacementTest, SupporterLineOfThreeAroundABallInTheMiddle)
{
  start("numberOfStrikerSupporter=3\nnumberOfBlocker=2\n");
  // Three teammates ahead fill the blockers' slots and the first line slot;
  // this player's slot follows. Counted: line slots right of this player.
  world().ball = Vector2<>(0.0, 0.0);
  world().pose = Pose2D(0.0, -5.0, 0.0);
  struct Case
  {
    double selfY;
    double thirdY; // y of the third teammate, the first in the line's slots
    Vector2<> expected;
  };
  const Case cases[] = {
    {0.0, 0.5, {0.0, -2.0}},  // nobody to the right: the right position
    {0.0, -0.5, {-1.5, 0.0}}, // one to the right: the centre, 1.5 m behind the ball
    {1.0, 0.5, {0.0, 2.0}},   // the teammate and both empty slots (y = 0) to the right: the left one
  };
  for(const Case& c : cases)
  {
    world().pose = Pose2D(0.0, -5.0, c.selfY);
    world().teammates = {robot(2, 5.0, 3.0), robot(3, 4.0, -3.0), robot(4, 3.0, c.thirdY)};
    publish();
    harness->controller().getSharedState().reset();
    const Vector2<> p = formation().supporterLinePosition(world().ball);
    expectAt(p, c.expected.x, c.expected.y);
  }
}

TEST_F(FormationPlacementTest, SupporterLineIndexEqualToItsCountTakesTheLastPosition)
{
  start("numberOfStrikerSupporter=3\n");
  world().ball = Vector2<>(2.0, 1.0);
  // Alone at positive y: every empty slot counts as right of this player.
  world().pose = Pose2D(0.0, -5.0, 4.0);
  publish();
  harness->controller().getSharedState().reset();
  expectAt(formation().supporterLinePosition(world().ball), 2.0, 3.0);

  // Behind the whole front list with everyone to the right.
  world().teammates.clear();
  for(int i = 0; i < 6; ++i)
    world().teammates.push_back(robot(2 + i, 5.0 - i * 0.5, -3.0));
  publish();
  harness->controller().getSharedState().reset();
  expectAt(formation().supporterLinePosition(world().ball), 2.0, 3.0);
}

TEST_F(FormationPlacementTest, AnEmptySupporterLineStillGivesAPosition)
{
  start("numberOfStrikerSupporter=0\n");
  world().ball = Vector2<>(2.0, 1.0);
  world().pose = Pose2D(0.0, -5.0, 4.0);
  world().teammates = {robot(2, 0.0, 0.0)};
  publish();
  EXPECT_EQ(formation().getNumberOfStrikerSupporter(), 0);
  // The centre of a line of one: level with the ball, 1.5 m behind it.
  expectAt(formation().supporterLinePosition(world().ball), 0.5, 1.0);
}

TEST_F(FormationPlacementTest, SupporterLineStaysClearOfTheOpponentGoalAndShiftsNearTheTouchline)
{
  start();
  world().pose = Pose2D(0.0, -5.0, -9.0); // right of everything: index 0
  world().teammates = {robot(2, 14.0, 0.0)};
  world().ball = Vector2<>(14.0, 0.0);
  publish();
  harness->controller().getSharedState().reset();
  expectAt(formation().supporterLinePosition(world().ball), 13.5, -2.0);

  // Ball near the left touchline: the line shifts right (centre at the last
  // position) and stays shifted until the ball is back below 0.5 W.
  const struct
  {
    double ballY;
    double expectedY;
  } steps[] = {{8.0, 4.0}, {6.0, 2.0}, {4.0, 2.0}};
  for(const auto& s : steps)
  {
    world().ball = Vector2<>(0.0, s.ballY);
    publish();
    EXPECT_NEAR(formation().supporterLinePosition(world().ball).y, s.expectedY, 1e-9) << "ball y " << s.ballY;
  }
}

TEST_F(FormationPlacementTest, ForwardSpotAtTheFarPostNeedsTwoBlockersAndNoBetterTeammate)
{
  start();
  world().pose = Pose2D(0.0, 5.0, 0.0);
  struct Step
  {
    Vector2<> ball;
    Pose2D expected;
  };
  // Side -1 until the ball has been below y = -1, then 1 until it is above 1.
  const Step steps[] = {
    {{0.0, 0.5}, Pose2D(0.0, 6.0, -1.35)},
    {{0.0, -0.9}, Pose2D(0.0, 6.0, -1.35)},
    {{0.0, -2.0}, Pose2D(0.0, 6.0, 1.35)},
    {{0.0, 0.9}, Pose2D(0.0, 6.0, 1.35)},
    {{12.0, 0.0}, Pose2D(0.0, 12.0 + std::sqrt(9.0 + 1.35 * 1.35) - 2.0, 1.35)},
    {{0.0, 1.5}, Pose2D(0.0, 6.0, -1.35)},
  };
  for(const Step& s : steps)
  {
    world().ball = s.ball;
    publish();
    expectPose(formation().supporterPose(), s.expected.translation.x, s.expected.translation.y, 0.0, 1e-5);
  }

  // One blocker only: no forward spot; alone behind the ball this player
  // takes the right position of the supporter line.
  start("numberOfBlocker=1\n");
  world().ball = Vector2<>(0.0, 0.5);
  world().pose = Pose2D(0.0, -5.0, 0.0);
  publish();
  expectPose(formation().supporterPose(), 0.0, -1.5);
}

TEST_F(FormationPlacementTest, BlockersTakeTheBlockPositionOrStandBackTowardsThemselves)
{
  start();
  world().ball = Vector2<>(2.0, 0.0);
  world().teammates = {robot(2, 10.0, 0.0)}; // better placed towards the opponent goal
  world().pose = Pose2D(0.0, 5.0, 3.0);
  world().blockPosition.active = true;
  world().blockPosition.position = Vector2<>(3.5, 0.5);
  publish();
  expectPose(formation().supporterPose(), 3.5, 0.5);

  world().blockPosition.active = false;
  publish();
  // Ahead of the ball: 3 m from the ball towards this player.
  const double d = 3.0 / std::sqrt(2.0);
  expectPose(formation().supporterPose(), 2.0 + d, d);

  // Behind the ball: the supporter line.
  world().pose = Pose2D(0.0, 1.0, 3.0);
  publish();
  harness->controller().getSharedState().reset();
  const Pose2D line = formation().supporterPose();
  EXPECT_NEAR(line.translation.x, world().ball.x, 2.0);
  EXPECT_EQ(line.rotation, 0.0);
}

// Seven teammates better placed towards the point 4 m ahead of the ball than
// this player, with two blockers and three in the line: this player is the
// second defender (k = 1), the sixth would be the first.
TEST_F(FormationPlacementTest, DefendersStandBetweenBallAndGoalAndTheSecondOffsetToTheSide)
{
  start();
  world().ball = Vector2<>(0.0, 0.0);
  world().pose = Pose2D(0.0, -0.5, 0.0);
  std::vector<OtherRobotsData::Robot> mates;
  for(int i = 0; i < 7; ++i)
    mates.push_back(robot(2 + i, 3.5 + 0.05 * i, 0.1 * i));

  world().teammates.assign(mates.begin(), mates.begin() + 6);
  publish();
  expectPose(formation().supporterPose(), -3.0, 0.0); // first defender: 3 m from the ball

  world().teammates = mates;
  publish();
  // Second defender: 4.0 m to the side (drift flag clear: negative y) and
  // 0.2 x 15 m further back.
  expectPose(formation().supporterPose(), -6.0, -4.0, std::atan2(4.0, 6.0), 1e-5);
}

TEST_F(FormationPlacementTest, SecondDefenderFollowsTheBallsDriftWithHysteresis)
{
  start();
  world().pose = Pose2D(0.0, -0.5, 0.0);
  for(int i = 0; i < 7; ++i)
    world().teammates.push_back(robot(2 + i, 3.5 + 0.05 * i, 0.1 * i));
  const struct
  {
    double ballY;
    bool left;
  } steps[] = {{0.0, false}, {0.5, false}, {1.0, false}, {1.6, true}, {0.5, true}, {-1.4, true}, {-1.6, false}};
  for(const auto& s : steps)
  {
    world().ball = Vector2<>(0.0, s.ballY);
    for(auto& mate : world().teammates)
      mate.pose.translation.y = s.ballY;
    publish();
    const double y = formation().supporterPose().translation.y;
    if(s.left)
      EXPECT_GT(y, s.ballY + 2.0) << "ball y " << s.ballY;
    else
      EXPECT_LT(y, s.ballY - 2.0) << "ball y " << s.ballY;
  }
  EXPECT_EQ(harness->controller().getSharedState().access<Formation::PlacementState>()->driftCount, 7);
}

TEST_F(FormationPlacementTest, DefendersKeepOffTheGoalLineAndTheTouchlines)
{
  start();
  world().pose = Pose2D(0.0, 0.0, 0.0);
  const struct
  {
    Vector2<> ball;
    double x;
    double y;
  } cases[] = {
    {{-12.0, -5.0}, -14.5, NAN},  // pushed forward to 0.5 m from the goal line
    {{-5.0, -9.0}, NAN, -8.0},    // pulled in to 2 m from the touchline
  };
  for(const auto& c : cases)
  {
    world().ball = c.ball;
    world().pose = Pose2D(0.0, c.ball.x - 1.0, c.ball.y);
    world().teammates.clear();
    for(int i = 0; i < 7; ++i)
      world().teammates.push_back(robot(2 + i, c.ball.x + 3.5 + 0.05 * i, c.ball.y));
    publish();
    const Pose2D pose = formation().supporterPose();
    if(!std::isnan(c.x))
    {
      EXPECT_NEAR(pose.translation.x, c.x, 1e-9);
    }
    if(!std::isnan(c.y))
    {
      EXPECT_NEAR(pose.translation.y, c.y, 1e-9);
    }
  }
}

TEST_F(FormationPlacementTest, ADefenderInTheOwnPenaltyAreaMovesIntoTheGapBetweenItsNeighbours)
{
  start("defenders_playersToSide=1\n"); // the second defender 0.5 m to the side
  world().ball = Vector2<>(-12.0, 0.0);
  world().pose = Pose2D(0.0, -10.0, 0.0);
  for(int i = 0; i < 7; ++i)
    world().teammates.push_back(robot(2 + i, -8.5 + 0.05 * i, 0.1 * i - 0.3));
  publish();
  std::string output = ModuleHarness::captureOutput([&] { expectPose(formation().supporterPose(), -13.62, 0.0,
                                                                     0.0, 1e-5); });
  EXPECT_EQ(output, "in penalty area\n");

  // A teammate in the penalty area to the left: the gap is from -2g to it.
  world().teammates.push_back(robot(9, -14.0, 1.0));
  publish();
  output = ModuleHarness::captureOutput([&] {
    const Pose2D pose = formation().supporterPose();
    EXPECT_NEAR(pose.translation.y, (-2.1 + 1.0) / 2.0, 1e-6);
  });
  EXPECT_EQ(output, "in penalty area\n");
}

TEST_F(FormationPlacementTest, NegativeCountsFromTheConfigurationAreReportedAndTakenAsZero)
{
  start("numberOfBlocker=-1\nnumberOfStrikerSupporter=-2\n");
  world().ball = Vector2<>(0.0, 0.0);
  world().pose = Pose2D(0.0, -5.0, 1.0);
  world().teammates = {robot(2, -0.5, 0.0), robot(3, 2.0, 2.0)};
  const std::string output = ModuleHarness::captureOutput([&] { publish(); });
  EXPECT_NE(output.find("Formation: numberOfBlocker -1 is negative, using 0\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Formation: numberOfStrikerSupporter -2 is negative, using 0\n"), std::string::npos)
    << output;
  EXPECT_EQ(formation().getCurrentBlockers(), 0);
  EXPECT_EQ(formation().getNumberOfStrikerSupporter(), 0);
  const PlayerRole& role = *harness->get<PlayerRole>();
  EXPECT_EQ(role.roleInt, PlayerRole::supporter);
  EXPECT_TRUE(std::isfinite(role.pose.translation.x) && std::isfinite(role.pose.translation.y));
}
