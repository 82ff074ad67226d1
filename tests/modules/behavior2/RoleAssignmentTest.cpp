// Role assignment of Formation: who is goalie, striker or supporter, and who
// is closest to the ball, on the simulated 30 x 20 m field.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FormationFeeds.h"
#include "modules/behavior2/Formation.h"
#include "support/ModuleHarness.h"

using formationtest::lyingRobot;
using formationtest::robot;
using formationtest::feedWorld;
using formationtest::World;
using testsupport::ModuleHarness;

namespace
{
// Runs Formation as the only module on a world that the test edits. Changes to world() reach the
// module only through cycle(), which feeds the whole world again, and they stay until overwritten
// or until SetUp() replaces the world.
class RoleAssignmentTest : public testing::Test
{
protected:
  // Also called by hand in the case loops, so that robots placed for one case do not remain in the
  // next.
  void SetUp() override
  {
    world() = World();
  }

  // Builds a new Formation each time, so nothing it remembers between cycles, such as a pending
  // change of the closest player or the number of blockers, survives a start. The world is left as
  // it is.
  void start(const std::string& formationConfig = "")
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>("[main]\nFormation PlayerRole\n");
    harness->setDefaults<FrameInfo, FieldDimensions, Gamestate, PlayerInfo, RobotPose, BallPos, LocalBallPos, OtherRobots,
                         LocalOtherRobots, BlockPosition>();
    if(!formationConfig.empty())
      harness->writeFile("config/Formation.cfg", formationConfig);
    ASSERT_TRUE(harness->init());
  }

  const PlayerRole& cycle()
  {
    feedWorld(*harness, world());
    harness->runCycles(1);
    return *harness->get<PlayerRole>();
  }

  // Gives access to queries that do not show in PlayerRole. The reference belongs to the running
  // harness and must not be kept across start().
  Formation& formation() { return *harness->module<Formation>(); }

  World& world() { return theWorld; }

  World theWorld;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(RoleAssignmentTest, PlayerOneAloneInPlayOnIsTheGoalie)
{
  start();
  world().unum = 1;
  world().pose = Pose2D(0.0, -14.0, 0.0);
  world().ball = Vector2<>(-5.0, 2.0);
  const PlayerRole& role = cycle();
  EXPECT_EQ(role.goalieNumber, 1);
  // Being closest does not by itself make the goalie a striker: the flag is set here while the
  // role stays goalie.
  EXPECT_TRUE(role.closestToBall);
  EXPECT_EQ(role.roleInt, PlayerRole::goalie) << "no opponent known: the goalie stays in goal";
}

TEST_F(RoleAssignmentTest, TheGoalieGoesForTheBallOnlyInPlayOnWithNoOpponentNear)
{
  start();
  world().unum = 1;
  world().pose = Pose2D(0.0, -12.0, 0.0);
  world().ball = Vector2<>(-10.0, 0.0);
  struct Case
  {
    int playMode;
    double opponentDistance;
    int role;
  };
  // The ball is at (-10, 0) and the opponent at the same x, so opponentDistance is its distance to
  // the ball. At exactly 4 m the goalie still stays; at 5 m it goes, but not in a goal kick. All
  // cases run on one module, so the second also shows that the goalie returns to its role at once.
  const Case cases[] = {
    {PlayMode::playOn, 5.0, PlayerRole::striker},
    {PlayMode::playOn, 3.0, PlayerRole::goalie},
    {PlayMode::playOn, 4.0, PlayerRole::goalie},
    {PlayMode::ownGoalKick, 5.0, PlayerRole::goalie},
  };
  for(const Case& c : cases)
  {
    world().playMode = c.playMode;
    world().opponents = {robot(3, -10.0, c.opponentDistance)};
    EXPECT_EQ(cycle().roleInt, c.role) << "mode " << c.playMode << ", opponent " << c.opponentDistance << " m";
  }
}

TEST_F(RoleAssignmentTest, AFieldPlayerAloneIsStrikerAndClosest)
{
  start();
  world().unum = 5;
  world().pose = Pose2D(0.0, -3.0, 1.0);
  world().ball = Vector2<>(0.0, 0.0);
  const PlayerRole& role = cycle();
  EXPECT_EQ(role.roleInt, PlayerRole::striker);
  EXPECT_TRUE(role.closestToBall);
}

TEST_F(RoleAssignmentTest, AFieldPlayerWithATeammateAtTheBallIsSupporterWithATarget)
{
  start();
  world().unum = 5;
  world().ball = Vector2<>(0.0, 0.0);
  world().pose = Pose2D(0.0, -5.0, 0.0);
  // The teammate is 0.5 m from the ball, this player 5 m.
  world().teammates = {robot(3, -0.5, 0.0)};
  const PlayerRole& role = cycle();
  EXPECT_EQ(role.roleInt, PlayerRole::supporter);
  EXPECT_FALSE(role.closestToBall);
  // Only a usable target is required here; the RoleAgent test with the same placement checks the
  // position itself.
  EXPECT_TRUE(std::isfinite(role.pose.translation.x) && std::isfinite(role.pose.translation.y));
}

TEST_F(RoleAssignmentTest, AnUnknownPlayerNumberIsNeverClosest)
{
  start();
  // Alone and 1 m from the ball, a player with a valid number would be the striker, so only the
  // number accounts for the result.
  world().unum = -1;
  world().pose = Pose2D(0.0, -1.0, 0.0);
  world().ball = Vector2<>(0.0, 0.0);
  const PlayerRole& role = cycle();
  EXPECT_FALSE(role.closestToBall);
  EXPECT_EQ(role.roleInt, PlayerRole::supporter);
}

TEST_F(RoleAssignmentTest, TheConfiguredGoalieJerseyIsFoundInThePlayerNumberMapping)
{
  start("goalieJersey=3\n");
  world().unum = 3;
  world().playMode = PlayMode::beforeKickOff;
  world().pose = Pose2D(0.0, -14.0, 0.0);
  EXPECT_EQ(cycle().goalieNumber, 3);
  EXPECT_EQ(cycle().roleInt, PlayerRole::goalie);
  // With jersey 3 configured, number 1 loses the goalie role it has by default and is treated as a
  // field player.
  world().unum = 1;
  EXPECT_EQ(cycle().roleInt, PlayerRole::striker);
}

// With the ball at the centre and no opponent, every player approaches from
// the own side: the cost is the distance, plus 0.7 per radian of detour.
TEST_F(RoleAssignmentTest, ClosestToBallCountsBetterTeammatesAndNearOnesTwice)
{
  struct Case
  {
    const char* what;
    // Lets the player stay closest with one better teammate; a count of two still takes the role
    // away.
    bool twoStrikers;
    int playMode;
    Vector2<> ball;
    Vector2<> self;
    OtherRobotsData::Robot mate;
    bool closest;
  };
  // This player's cost is mostly its distance of 3. A teammate at x = -2 costs 2 and counts once;
  // at x = -1 it costs 1, is within 1.2 and counts twice, which is too many even for two strikers.
  // The one beyond the ball is 1.5 m away but has to turn half a circle: 1.5 + 0.7 * pi is about
  // 3.7, worse than 3. A lying teammate is left out only in the case where it is 1 m from this
  // player and 2 m from the ball.
  const Case cases[] = {
    {"one better teammate", false, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0}, robot(2, -2.0, 0.0), false},
    {"one better teammate, two strikers", true, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0}, robot(2, -2.0, 0.0), true},
    {"two strikers outside play on", true, PlayMode::ownKickIn, {0.0, 0.0}, {-3.0, 0.0}, robot(2, -2.0, 0.0),
     false},
    {"two strikers with the ball 3 m from the own goal", true, PlayMode::playOn, {-12.0, 0.0}, {-14.5, 2.5},
     robot(2, -14.0, 0.0), false},
    {"teammate within cost 1.2 counts twice", true, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0},
     robot(2, -1.0, 0.0), false},
    {"except in front of the opponent goal", true, PlayMode::playOn, {14.5, 0.0}, {11.5, 0.0},
     robot(2, 13.5, 0.0), true},
    {"a worse teammate", false, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0}, robot(2, -4.0, 0.0), true},
    {"a teammate beyond the ball detours", false, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0},
     robot(2, 1.5, 0.0), true},
    {"lying near this player and away from the ball", false, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0},
     lyingRobot(2, -2.0, 0.0), true},
    {"lying at the ball", false, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0}, lyingRobot(2, -0.5, 0.0), false},
    {"lying 6 m from this player", false, PlayMode::playOn, {0.0, 0.0}, {-8.0, 0.0}, lyingRobot(2, -2.0, 0.0),
     false},
    // Standing exactly on its approach point, its approach direction is
    // undefined: never counted.
    {"a teammate exactly at the ball", false, PlayMode::playOn, {0.0, 0.0}, {-3.0, 0.0}, robot(2, 0.0, 0.0), true},
  };
  for(const Case& c : cases)
  {
    // A new world and a new module for each case: the first cycle of play decides at once, so a
    // single cycle is enough and no earlier decision delays the result.
    SetUp();
    start(c.twoStrikers ? "twoStrikers=1\n" : "");
    world().unum = 5;
    world().playMode = c.playMode;
    world().ball = c.ball;
    world().pose = Pose2D(0.0, c.self);
    world().teammates = {c.mate};
    EXPECT_EQ(cycle().closestToBall, c.closest) << c.what;
  }
}

TEST_F(RoleAssignmentTest, ThePlayerGoingForTheBallKeepsItUntilATeammateIsClearlyNearer)
{
  // Player 5 3 m behind the ball (approach cost 3); teammate 2 comes up behind it. In play
  // a change of the comparison takes effect once it has held for 15 cycles in a row.
  start();
  world().unum = 5;
  world().ball = Vector2<>(0.0, 0.0);
  world().pose = Pose2D(0.0, -3.0, 0.0);
  struct Step
  {
    const char* what;
    int playMode;
    double mateX;
    int cycles;
    bool closest;
  };
  // The steps build on each other and must stay in this order, since one module runs through them
  // all. Against this player's cost of 3, x = -2.8 is a lead of only 0.2, which changes nothing
  // even in 30 cycles, twice the holding time; x = -1.5 is a lead of 1.5, which does. Each step of
  // 14 cycles stops one short of the change, and where a single cycle with the same position
  // follows, it pins the change to the 15th.
  const Step steps[] = {
    {"the teammate farther: the first cycle of play decides at once", PlayMode::playOn, -4.0, 1, true},
    {"a little nearer: the role stays", PlayMode::playOn, -2.8, 30, true},
    {"clearly nearer for 14 cycles: not yet", PlayMode::playOn, -1.5, 14, true},
    {"farther for a cycle: the pending change is dropped", PlayMode::playOn, -4.0, 1, true},
    {"clearly nearer for 14 cycles again: the count started over", PlayMode::playOn, -1.5, 14, true},
    {"the 15th cycle: the role goes", PlayMode::playOn, -1.5, 1, false},
    {"back a little nearer: no way back", PlayMode::playOn, -2.8, 30, false},
    {"farther again for 14 cycles: not yet", PlayMode::playOn, -4.0, 14, false},
    {"the 15th cycle: the role comes back", PlayMode::playOn, -4.0, 1, true},
    {"a little nearer outside play on: the plain comparison at once", PlayMode::ownKickIn, -2.8, 1, false},
  };
  for(const Step& step : steps)
  {
    world().playMode = step.playMode;
    world().teammates = {robot(2, step.mateX, 0.0)};
    // Only the result of the last cycle of a step is compared.
    bool closest = false;
    for(int i = 0; i < step.cycles; ++i)
      closest = cycle().closestToBall;
    EXPECT_EQ(closest, step.closest) << step.what;
  }
}

TEST_F(RoleAssignmentTest, AClosestFieldPlayerNearTheOwnGoalCanActAsGoalie)
{
  struct Case
  {
    const char* config;
    bool opponent;
    int role;
  };
  // The ball is 2 m from the goal centre, so a radius of 3 covers it and 1.5 does not. Without the
  // key the player stays striker, and so it does when no opponent is known, even inside the
  // radius.
  const Case cases[] = {
    {"", true, PlayerRole::striker},
    {"strikerActsAsGoalieRadius=3\n", true, PlayerRole::goalie},
    {"strikerActsAsGoalieRadius=3\n", false, PlayerRole::striker},
    {"strikerActsAsGoalieRadius=1.5\n", true, PlayerRole::striker},
  };
  for(const Case& c : cases)
  {
    // Clears the opponent of the case before; otherwise the case without one would still see it.
    SetUp();
    start(c.config);
    world().unum = 5;
    world().ball = Vector2<>(-13.0, 0.0); // 2 m from the own goal centre
    world().pose = Pose2D(0.0, -14.0, 1.0);
    if(c.opponent)
      world().opponents = {robot(9, -8.0, 3.0)};
    EXPECT_EQ(cycle().roleInt, c.role) << c.config << (c.opponent ? "opponent" : "");
  }
}

TEST_F(RoleAssignmentTest, BlockersFollowTheBallWithHysteresisAndResetOutsidePlayOn)
{
  start("numberOfBlocker=2\n");
  world().unum = 5;
  world().pose = Pose2D(0.0, -5.0, 5.0);
  world().teammates = {robot(3, 0.0, 0.0)};
  struct Step
  {
    int playMode;
    double ballX;
    int blockers;
  };
  // On the 30 m long field H is 15, so the limits are x = 13 and x = 12. The same ball position of
  // 12.5 gives 1 or 2 blockers depending on the side it was reached from, which is why the order
  // of the steps matters. The last step leaves the ball at 13.5, where play on gives 1, to show
  // that the play mode alone restores 2.
  const Step steps[] = {
    {PlayMode::playOn, 13.5, 1},  // beyond H - 2
    {PlayMode::playOn, 12.5, 1},  // between: kept
    {PlayMode::playOn, 11.5, 2},  // below H - 3
    {PlayMode::playOn, 12.5, 2},  // between: kept
    {PlayMode::playOn, 13.5, 1},
    {PlayMode::oppKickIn, 13.5, 2}, // outside play on: reset
  };
  for(const Step& s : steps)
  {
    world().playMode = s.playMode;
    world().ball = Vector2<>(s.ballX, 0.0);
    // The teammate moves along with the ball, 0.3 m from it, so that player 5 remains supporter in
    // every step.
    world().teammates = {robot(3, s.ballX - 0.3, 0.0)};
    EXPECT_EQ(cycle().roleInt, PlayerRole::supporter);
    EXPECT_EQ(formation().getCurrentBlockers(), s.blockers) << "ball x " << s.ballX << ", mode " << s.playMode;
  }
}

TEST_F(RoleAssignmentTest, InterceptPointWithAUnitDirectionIsAsFarFromOpponentAsFromPlayer)
{
  start();
  // Gives the module its inputs once before its methods are called directly.
  cycle();
  const Formation& f = formation();
  // Equal speeds (|V| = 1): the equation is linear; the point is equidistant.
  const Vector2<> o(0.0, 0.0);
  const Vector2<> p(2.0, 1.0);
  // Rounding may leave the length of a normalized direction a hair off 1. The factor of the
  // squared term is then tiny instead of zero, and dividing by it could ruin the result, so these
  // directions have to be handled as the linear case too.
  for(const Vector2<>& v : {Vector2<>(1.0, 0.0), Vector2<>(0.6, 0.8).normalize(), Vector2<>(1.0, 1e-9)})
  {
    Vector2<> dir = v;
    dir.normalize();
    const Vector2<> q = f.interceptPoint(p, o, dir);
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    const double k = (q - o).abs();
    EXPECT_GT(k, 0.0);
    // The same limits that the cases below reach: ahead of the opponent and at most 5 m away.
    EXPECT_LE(k, 5.0);
    EXPECT_NEAR((q - o).abs(), (q - p).abs(), 1e-5) << v.x << " " << v.y;
  }
  const Vector2<> q = f.interceptPoint(p, o, Vector2<>(1.0, 0.0));
  // Equal distances mean k^2 = (k - 2)^2 + 1, so 4k = 5 and k = 1.25.
  EXPECT_NEAR(q.x, 1.25, 1e-5);
  EXPECT_NEAR(q.y, 0.0, 1e-12);

  // Far along the ray: at most 5 m.
  const Vector2<> far = f.interceptPoint(Vector2<>(20.0, 1.0), o, Vector2<>(1.0, 0.0));
  // Without the limit k would be 401 / 40, about 10 m.
  EXPECT_NEAR(far.x, 5.0, 1e-9);
  // Player behind the opponent: one metre along the direction.
  const Vector2<> behind = f.interceptPoint(Vector2<>(-3.0, 0.5), o, Vector2<>(1.0, 0.0));
  // The linear equation would give a negative k here, a point behind the opponent.
  EXPECT_NEAR(behind.x, 1.0, 1e-9);
  // No direction, or the player at the opponent: the opponent's position.
  EXPECT_EQ(f.interceptPoint(p, o, Vector2<>(0.1, 0.0)), o);
  // The limits are not zero: a direction of length 0.1 already counts as none, and a player 0.3 m
  // away as being at the opponent.
  EXPECT_EQ(f.interceptPoint(Vector2<>(0.3, 0.0), o, Vector2<>(1.0, 0.0)), o);
}

// N is the length of the direction vector, h the distance from opponent to player and theta the
// angle between the two. In the last case N = 3, h^2 = 10 and h cos(theta) = 1 give 8k^2 - 6k + 10
// = 0, whose discriminant is 36 - 320, hence no real root.
TEST_F(RoleAssignmentTest, InterceptPointWithOtherSpeedRatiosSolvesTheQuadratic)
{
  start();
  cycle();
  const Formation& f = formation();
  const Vector2<> o(0.0, 0.0);
  // (N^2 - 1) k^2 - 2 h N cos(theta) k + h^2 = 0 with h = 1, theta = 0.
  EXPECT_NEAR(f.interceptPoint(Vector2<>(1.0, 0.0), o, Vector2<>(2.0, 0.0)).x, 1.0, 1e-6);   // k = 1
  // N = 0.5 gives 0.75 k^2 + k - 1 = 0 with the roots 2/3 and -2, of which the positive one is
  // expected. With N = 2 above, 3k^2 - 4k + 1 = 0 has two positive roots, 1 and 1/3, and the
  // larger is expected.
  EXPECT_NEAR(f.interceptPoint(Vector2<>(1.0, 0.0), o, Vector2<>(0.5, 0.0)).x, 2.0 / 3.0, 1e-6);
  // Faster opponent passing wide of the player: no real root, the opponent's position.
  EXPECT_EQ(f.interceptPoint(Vector2<>(1.0, 3.0), o, Vector2<>(3.0, 0.0)), o);
}

TEST_F(RoleAssignmentTest, BallApproachCostIsTheDistanceRaisedByTheDetour)
{
  start();
  cycle();
  const Formation& f = formation();
  const Vector2<> ball(1.0, 0.0);
  EXPECT_NEAR(f.ballApproachCost(Vector2<>(0.0, 0.0), ball, ball), 1.0, 1e-6); // straight at the opponent goal
  // Coming from the front takes a half turn: 1 m plus 0.7 * pi, about 3.2 in all.
  EXPECT_NEAR(f.ballApproachCost(Vector2<>(2.0, 0.0), ball, ball), 1.0 + 0.7 * pi, 1e-5); // from the front
  // At distance zero there is no approach direction, so the result must be exactly 0 and not
  // depend on an angle.
  EXPECT_EQ(f.ballApproachCost(ball, ball, ball), 0.f); // already there
}

TEST_F(RoleAssignmentTest, HelperQueriesOnTheTeamOrTheOwnView)
{
  start();
  world().unum = 5;
  world().ball = Vector2<>(0.0, 0.0);
  world().pose = Pose2D(0.0, -3.0, 0.0);
  world().teammates = {robot(2, -2.0, 0.0)};        // one better teammate in the team view
  // The two views disagree on purpose, so that a query reading the wrong one gives the opposite
  // answer.
  world().localTeammates = {robot(2, -4.0, 0.0)};   // none in the own view
  cycle();
  const Formation& f = formation();
  // As the four calls show, the arguments are the player number to exclude (-1 for nobody),
  // whether one better teammate is tolerated, and whether the own view replaces the team view.
  EXPECT_FALSE(f.isClosestToBall(-1, false, false));
  EXPECT_TRUE(f.isClosestToBall(-1, false, true));
  EXPECT_TRUE(f.isClosestToBall(-1, true, false));
  EXPECT_FALSE(f.isClosestToBall(5, true, true)) << "the excluded player number";

  // The three points bracket the edges: the front one lies between x = -13.3 and x = -13.19, and y
  // = -3 is already outside.
  EXPECT_TRUE(f.inOwnPenaltyArea(Vector2<>(-13.3, 2.9)));
  EXPECT_FALSE(f.inOwnPenaltyArea(Vector2<>(-13.19, 0.0)));
  EXPECT_FALSE(f.inOwnPenaltyArea(Vector2<>(-14.0, -3.0)));

  // Player 1 never counts as nearer.
  world().teammates = {robot(1, -0.5, 0.0), robot(2, -0.5, 0.5), robot(3, -9.0, 0.0)};
  // The new teammates reach the module only with this cycle.
  cycle();
  // This player is 3 m from the ball. Number 2 is about 0.7 m away and counts, number 3 is
  // farther, and number 1 is left out despite its 0.5 m.
  EXPECT_EQ(formation().countNearerTeammates(Vector2<>(0.0, 0.0)), 1);
}
