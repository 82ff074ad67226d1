/*
 * Runs the path planning module in a small harness with hand-filled inputs. The tests check which
 * move-to request it follows, which obstacles it builds from the game situation, and which
 * direction it gives out. A test calls start() first, since the other helpers dereference the
 * harness made there, and then edits the shared inputs. Running a cycle publishes those inputs to
 * the module, after which output() shows the result. The obstacle helpers run a cycle of their own
 * and rebuild the list, so each call reflects the inputs as they are at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SkillInputs.h"
#include "math/Common.h"
#include "modules/skills/PathPlanning.h"

using RRT::Line_Obstacle;
using RRT::Round_Obstacle;
using skillstest::SkillHarness;

namespace
{
class PathPlanningTest : public testing::Test
{
protected:
  void start(bool withPlayerRole)
  {
    harness = std::make_unique<SkillHarness>(in, "PathPlanning SafeWalkDirection");
    harness->feed<SkillRequest, SkillGetBallOutput, SkillKickOutput, SkillDribbleOutput, Gamestate, RobotPose, BallPos,
                  OtherRobots, FieldDimensions>();
    // The role is optional input: left out, the tests see how the module behaves with no role
    // published at all.
    if(withPlayerRole)
      harness->feed<PlayerRole>();
    ASSERT_TRUE(harness->init());
  }

  /** A behaviour request to walk to a field position. */
  void moveTo(double x, double y, float ballObstacleRadius = -1.f)
  {
    SkillRequest& request = in.skillRequest;
    request.skill = SkillRequest::moveToPos;
    request.moveToRequest.active = true;
    // Pose2D takes the rotation first, then x and y.
    request.moveToRequest.target = Pose2D(0.3, x, y);
    request.moveToRequest.tolerance = 0.1f;
    request.moveToRequest.avoidObstacles = true;
    // With the default of -1 the request adds no ball disc; a positive radius adds one around the
    // ball.
    request.moveToRequest.ballObstacleRadius = ballObstacleRadius;
  }

  /** The obstacles the module builds for the current inputs (after one cycle has published them). */
  const std::vector<RRT::Obstacle*>& obstacles()
  {
    harness->runCycles(1);
    const SkillRequest& request = in.skillRequest;
    // Builds the list again from the request itself. This replaces the list rather than appending
    // to it: a test may call discs() and then lineCount() and still get single counts.
    module().buildObstacles(request.moveToRequest, request.moveToRequest.target.translation);
    return module().getObstacles();
  }

  /** The discs among the obstacles, as (x, y, radius). */
  std::vector<std::vector<double>> discs()
  {
    std::vector<std::vector<double>> result;
    // dynamic_cast yields null for line obstacles, so they drop out while the discs keep their
    // order. The tests compare that order too.
    for(const RRT::Obstacle* o : obstacles())
      if(const auto* disc = dynamic_cast<const Round_Obstacle*>(o))
        result.push_back({disc->x, disc->y, disc->radius});
    return result;
  }

  int lineCount()
  {
    int n = 0;
    for(const RRT::Obstacle* o : obstacles())
      n += dynamic_cast<const Line_Obstacle*>(o) != nullptr;
    return n;
  }

  PathPlanning& module() const { return *harness->module<PathPlanning>(); }
  const SafeWalkDirection& output() const { return *harness->get<SafeWalkDirection>(); }

  void setRole(int role) { in.playerRole.roleInt = role; }

  // Declared before the harness, which is constructed from it, so that the harness is destroyed
  // first.
  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};
} // namespace

// The candidates are tried in the order behaviour request, get-ball, kick, and a later one
// replaces an earlier one. A skill output counts only if both its own flag and the flag of its
// move-to request are set; the steps below switch these off one at a time.
TEST_F(PathPlanningTest, TheLastActiveCandidateWins)
{
  start(false);
  moveTo(2.0, 0.0);
  harness->runCycles(1);
  ASSERT_TRUE(output().active);
  EXPECT_EQ(output().moveToRequest.target, Pose2D(0.3, 2.0, 0.0));
  EXPECT_FLOAT_EQ(output().moveToRequest.tolerance, 0.1f);
  EXPECT_TRUE(output().moveToRequest.avoidObstacles);

  in.skillGetBallOutput.active = true;
  in.skillGetBallOutput.moveToRequest.active = true;
  in.skillGetBallOutput.moveToRequest.target = Pose2D(0.0, 1.0, 1.0);
  in.skillKickOutput.active = true;
  in.skillKickOutput.moveToRequest.active = true;
  in.skillKickOutput.moveToRequest.target = Pose2D(0.0, -1.0, 1.0);
  harness->runCycles(1);
  EXPECT_EQ(output().moveToRequest.target, Pose2D(0.0, -1.0, 1.0)) << "kick over get-ball over the behaviour";

  in.skillKickOutput.active = false; // its move-to request is still active, but stale
  harness->runCycles(1);
  EXPECT_EQ(output().moveToRequest.target, Pose2D(0.0, 1.0, 1.0));

  in.skillGetBallOutput.moveToRequest.active = false;
  in.skillRequest.moveToRequest.active = false; // skill 1 whose request is inactive does not count
  // Copied by value, because output() returns a reference and the next cycle may write to the
  // object behind it.
  const Vector2<> direction = output().direction;
  harness->runCycles(1);
  EXPECT_FALSE(output().active);
  EXPECT_EQ(output().moveToRequest.target, Pose2D(0.0, 1.0, 1.0)) << "kept while inactive";
  EXPECT_EQ(module().getPlannedDirection(), direction);

  in.skillRequest.moveToRequest.active = true;
  in.skillRequest.skill = SkillRequest::getBall; // not skill 1: the behaviour's own request is no candidate
  harness->runCycles(1);
  EXPECT_FALSE(output().active);
}

TEST_F(PathPlanningTest, TargetsFartherThanEightMetresAreClipped)
{
  start(false);
  // The planner is made, and the process's sequence seeded from the clock, in
  // the first cycle; its first cache comes from that sequence. Reseeding after
  // it with an empty cache keeps the tree, and so the direction, the same on every run.
  harness->runCycles(1);
  std::srand(1);
  module().getPlanner()->rememberPath({});
  // Exactly 8 m is still inside the limit, so this target must come through unchanged.
  moveTo(8.0, 0.0);
  harness->runCycles(1);
  EXPECT_EQ(output().moveToRequest.target.translation, Vector2<>(8.0, 0.0));
  EXPECT_NEAR(output().direction.angle(), 0.0, 0.1) << "nothing in the way: towards the target";

  // Just over the limit, at an angle of 0.5 rad: the target is pulled back along the same ray to 8
  // m instead of having x and y cut separately.
  moveTo(8.0001 * std::cos(0.5), 8.0001 * std::sin(0.5));
  harness->runCycles(1);
  const Vector2<>& t = output().moveToRequest.target.translation;
  EXPECT_NEAR(t.abs(), 8.0, 1e-12);
  EXPECT_NEAR(t.angle(), 0.5, 1e-12);
  EXPECT_EQ(output().moveToRequest.target.rotation, 0.3) << "the rotation is kept";
}

TEST_F(PathPlanningTest, ObstaclesWithoutPlayerRoleActAsStriker)
{
  start(false);
  in.otherRobots.teammates = {skillstest::robotAt(2, 3.0, 3.0), skillstest::robotAt(3, 3.5, 3.0)};
  in.otherRobots.opponents = {skillstest::robotAt(5, -3.0, 2.0)};
  in.setBall(4.0, 0.0); // both teammates nearer to the ball
  moveTo(5.0, 5.0, 0.3f);
  // The comparison is exact, and 0.7f widened to double is not 0.7. The f suffixes therefore have
  // to match the precision in which the module holds each radius. The ball is 4 m from this robot
  // but about 3.2 m and 3.0 m from the teammates, which brings in the last disc.
  const std::vector<std::vector<double>> expected = {
    {3.0, 3.0, 0.7f}, {3.5, 3.0, 0.7f}, // no 1.6 m for a striker
    {-3.0, 2.0, 0.35},
    {4.0, 0.0, 0.3f},                   // the request's ball obstacle
    {4.0, 0.0, 0.7f},                   // play on, two nearer teammates, striker
  };
  EXPECT_EQ(discs(), expected) << "no 0.8 m supporter ball obstacle";
  EXPECT_EQ(lineCount(), 6) << "the goals only";

  const auto& list = obstacles();
  // Index 4 follows the three robot discs and the request's ball disc. The play-on ball disc comes
  // later in the list.
  const auto* firstGoalLine = dynamic_cast<const Line_Obstacle*>(list[4]);
  ASSERT_NE(firstGoalLine, nullptr);
  EXPECT_EQ(firstGoalLine->x1, -15.0);
  EXPECT_FLOAT_EQ(static_cast<float>(firstGoalLine->y1), 1.05f);
  EXPECT_FLOAT_EQ(static_cast<float>(firstGoalLine->x2), -15.6f);
  EXPECT_EQ(firstGoalLine->width, 0.2);
}

TEST_F(PathPlanningTest, SupporterObstacles)
{
  start(true);
  setRole(2);
  // Teammate 2 has teammate 3 nearer to it than this robot: 1.6 m. Teammate 4 lies on the ground.
  in.otherRobots.teammates = {skillstest::robotAt(2, 3.0, 3.0), skillstest::robotAt(3, 3.5, 3.0),
                              skillstest::robotAt(4, 3.0, 4.0)};
  // A small z of the upright vector marks the robot as fallen. It then gets a disc of 0.6 m,
  // whatever the distances to the other teammates.
  in.otherRobots.teammates[2].upright.z = 0.1;
  in.setBall(4.0, 3.0);
  moveTo(-5.0, 0.0);
  // Two discs around the same ball are both kept, not merged into the larger one.
  const std::vector<std::vector<double>> expected = {
    {3.0, 3.0, 1.6f}, {3.5, 3.0, 1.6f}, {3.0, 4.0, 0.6},
    {4.0, 3.0, 1.6f}, // play on, more than one teammate nearer the ball
    {4.0, 3.0, 0.8f}, // and the supporter's own ball obstacle
  };
  EXPECT_EQ(discs(), expected);
}

// The teammates stand where they would trigger the extra obstacles for another role: all three are
// nearer to the ball than this robot and inside the own penalty area. For role 0 only the three
// robot discs and the six goal lines remain.
TEST_F(PathPlanningTest, GoalieAvoidsNoBallAndNoPenaltyArea)
{
  start(true);
  setRole(0);
  in.otherRobots.teammates = {skillstest::robotAt(2, -14.0, 0.0), skillstest::robotAt(3, -14.0, 1.0),
                              skillstest::robotAt(4, -14.0, -1.0)};
  in.setBall(-12.0, 0.0);
  moveTo(-14.5, 0.0);
  EXPECT_EQ(discs().size(), 3u);
  EXPECT_EQ(lineCount(), 6);
}

// The outline adds four lines to the six of the goals. Two separate conditions bring it in: three
// teammates inside the area, or an own goal kick while the target lies outside it.
TEST_F(PathPlanningTest, OwnPenaltyAreaOutline)
{
  start(true);
  setRole(1);
  in.otherRobots.teammates = {skillstest::robotAt(2, -14.0, 0.0), skillstest::robotAt(3, -14.0, 1.0)};
  in.setBall(5.0, 5.0);
  moveTo(-5.0, 0.0);
  EXPECT_EQ(lineCount(), 6) << "two teammates inside";
  in.otherRobots.teammates.push_back(skillstest::robotAt(4, -13.5, -2.9));
  EXPECT_EQ(lineCount(), 10) << "three teammates inside";

  // Back to two teammates, so that the counts below depend on the goal kick alone.
  in.otherRobots.teammates.pop_back();
  in.gamestate.playmodeInt = ownGoalKick;
  moveTo(-13.1, 0.0); // beyond the front line at -13.2
  EXPECT_EQ(lineCount(), 10);
  // Now the target is inside the area, and an outline would lie across the way to it.
  moveTo(-13.3, 0.0);
  EXPECT_EQ(lineCount(), 6);
}

TEST_F(PathPlanningTest, SetPlaysOfTheOpponents)
{
  start(true);
  setRole(2);
  in.setBall(14.0, 9.5);
  moveTo(0.0, 5.0);
  for(const int mode : {oppCornerKick, oppFreeKick, oppKickOff, oppKickIn})
  {
    in.gamestate.playmodeInt = mode;
    // The float 2.2f is widened before 0.2 is added, giving about 2.4 m. This one disc stands in
    // place of the supporter's 0.8 m disc.
    const std::vector<std::vector<double>> expected = {{14.0, 9.5, 2.2f + 0.2}};
    EXPECT_EQ(discs(), expected) << "play mode " << mode << ": no 0.8 m obstacle";
  }
  // An opponent goal kick is handled differently: the ball keeps its 0.8 m disc, and four lines
  // are added to the six goal lines.
  in.gamestate.playmodeInt = oppGoalKick;
  EXPECT_EQ(lineCount(), 10) << "the opponent penalty area";
  const std::vector<std::vector<double>> supporter = {{14.0, 9.5, 0.8f}};
  EXPECT_EQ(discs(), supporter);
}

TEST_F(PathPlanningTest, RobotDiscsAreShrunkToExcludeThisRobot)
{
  start(false);
  in.otherRobots.opponents = {skillstest::robotAt(5, 0.3, 0.0)};
  in.gamestate.playmodeInt = beforeKickOff;
  moveTo(5.0, 0.0);
  const auto d = discs();
  ASSERT_EQ(d.size(), 1u);
  // The opponent is 0.3 m away, inside its usual 0.35 m disc. The radius becomes that distance
  // less a margin of 1 mm, so the robot counts as outside and can plan normally.
  EXPECT_NEAR(d[0][2], 0.299, 1e-12);
}

TEST_F(PathPlanningTest, ARobotListedAtThisRobotsOwnPlaceIsNoObstacle)
{
  start(false);
  in.gamestate.playmodeInt = beforeKickOff;
  in.robotPose.pose.translation = Vector2<>(1.0, 1.0);
  in.otherRobots.teammates = {skillstest::robotAt(7, 1.0, 1.0)}; // itself
  moveTo(4.0, 1.0);
  EXPECT_TRUE(discs().empty());
  harness->runCycles(1);
  // The direction is the full vector to the waypoint, not a unit vector: 4.0 - 1.0 = 3.0.
  EXPECT_NEAR(output().direction.x, 3.0, 1e-9) << "the way is free";
}

TEST_F(PathPlanningTest, StandingInsideABallObstacleEscapesAwayFromTheBall)
{
  start(true);
  setRole(2);
  in.setBall(0.3, 0.4); // 0.5 m away: inside the supporter's 0.8 m ball obstacle
  moveTo(5.0, 0.0);
  harness->runCycles(1);
  // The ball's disc is not shrunk as robot discs are, so the planner answers with an escape of 1 m
  // straight away from the ball: -0.3 / 0.5 = -0.6 and -0.4 / 0.5 = -0.8. The target in front
  // plays no part.
  EXPECT_NEAR(output().direction.x, -0.6, 1e-9);
  EXPECT_NEAR(output().direction.y, -0.8, 1e-9);
}

TEST_F(PathPlanningTest, NeverPlansIntoATeammatesDisc)
{
  start(false);
  in.gamestate.playmodeInt = beforeKickOff;
  in.otherRobots.teammates = {skillstest::robotAt(2, 2.0, 0.0)};
  moveTo(4.0, 0.0);
  // A reference into the inputs, so each step moves the robot that the module sees in the next
  // cycle.
  Vector2<>& position = in.robotPose.pose.translation;
  int cycles = 0;
  // The straight way would take 78 steps of 5 cm to come within 0.1 m of the target; 300 leave
  // room for the detour and still end a run that gets stuck.
  for(; cycles < 300 && (position - Vector2<>(4.0, 0.0)).abs() > 0.1; ++cycles)
  {
    harness->runCycles(1);
    Vector2<> step = output().direction;
    ASSERT_GT(step.abs(), 0.0);
    // Capped at the remaining length, so that a step cannot overshoot the waypoint.
    position += step.normalize(std::min(0.05, step.abs()));
    ASSERT_GE((position - Vector2<>(2.0, 0.0)).abs(), 0.7) << "cycle " << cycles;
  }
  EXPECT_LT(cycles, 300);
}
