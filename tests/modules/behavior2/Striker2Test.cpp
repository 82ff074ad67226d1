// The second striker: kick target, opponent selection, side choices, strong
// kick, kick, panic kick, block and dribble, and its exploration log.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "SetPlayFeeds.h"
#include "math/Common.h"
#include "modules/behavior2/Striker2.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
class Striker2Test : public testing::Test
{
protected:
  /** The side choices the striker shares through its program's shared state; locked while the access lives. */
  SharedState::Access<Striker2::SideChoice> sides() { return harness->controller().getSharedState().access<Striker2::SideChoice>(); }

  /** Starts the striker; files are written into the harness folder before the modules are created. */
  void start(const std::string& strikerConfig = "", bool explorationLog = false)
  {
    harness.reset(); // the old harness leaves its directory first
    harness = std::make_unique<ModuleHarness>(processConfig({"Striker2 StrikerOutput"}));
    feed<FieldDimensions, Gamestate, PlayerRole, FrameInfo, FallState, RobotPose, BallPos, LocalOtherRobots,
         OtherRobots, OppInfo>(*harness, fillDefaults);
    harness->fed<PlayerRole>().roleInt = 1;
    if(!strikerConfig.empty())
      harness->writeFile("config/Striker2.cfg", strikerConfig);
    if(explorationLog)
      harness->writeFile("exploration.log", "");
    ASSERT_TRUE(harness->init());
  }

  /** Runs a cycle 20 ms after the previous one; returns what was printed. */
  std::string cycle(int milliseconds = 20)
  {
    advance(*harness, milliseconds);
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  /** Robot and ball; the ball's robot-relative position follows from both. */
  void place(const Vector2<>& robot, const Vector2<>& ball, double rotation = 0.0)
  {
    setRobot(*harness, robot.x, robot.y, rotation);
    setBall(*harness, ball.x, ball.y);
  }

  Striker2& striker() const { return *harness->module<Striker2>(); }
  const StrikerOutput& output() const { return *harness->get<StrikerOutput>(); }
  const SkillRequest& request() const { return output().skillRequest; }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(Striker2Test, KickTargetIntoTheGoalOrAClearingPointNearTheOwnGoal)
{
  start();
  cycle();
  struct Case
  {
    Vector2<> robot, ball, target;
  };
  const Case cases[] = {
    {{0.0, 0.0}, {5.0, 0.5}, {15.3, 0.5}},   // in front of the goal: behind the goal line
    {{0.0, 0.0}, {5.0, 2.0}, {14.9, 0.85}},  // beside it: limited to the goal, short of the line
    {{0.0, 0.0}, {5.0, -9.0}, {14.9, -0.85}},
    {{-13.0, 0.0}, {-15.3, 0.0}, {0.0, 0.0}}, // near the own goal: 15 m from the field centre
    {{-13.0, 3.0}, {-12.3, 4.0}, {15.0 * 3.0 / 5.0, 15.0 * 4.0 / 5.0}},
  };
  for(const Case& c : cases)
  {
    place(c.robot, c.ball);
    harness->runCycles(1);
    const Vector2<> target = striker().getKickTarget();
    EXPECT_NEAR(target.x, c.target.x, 1e-6) << c.ball.x << " " << c.ball.y;
    EXPECT_NEAR(target.y, c.target.y, 1e-6) << c.ball.x << " " << c.ball.y;
  }
}

TEST_F(Striker2Test, ClosestOpponentNearTheBallAndNotBehindTheRobot)
{
  start();
  place({0.0, 0.0}, {1.0, 0.0});
  harness->runCycles(1);
  const Vector2<> target(15.3, 0.0);
  EXPECT_EQ(striker().getClosestOpponent(target).pose.translation, Vector2<>(20.0, 20.0));
  EXPECT_EQ(striker().getClosestOpponent(target).unum, 0);

  harness->fed<LocalOtherRobots>().opponents = {robotAt(4, 3.0, 0.0), robotAt(5, 1.5, 0.5), robotAt(6, -0.5, 0.0),
                                         robotAt(7, 3.0, -1.0)};
  harness->runCycles(1);
  // Robot 6 is nearest to the ball but farther from the target than the robot (+0.5 m).
  EXPECT_EQ(striker().getClosestOpponent(target).unum, 5);
  // The own view counts: the team's list is not read.
  harness->fed<LocalOtherRobots>().opponents.clear();
  harness->fed<OtherRobots>().opponents = {robotAt(5, 1.5, 0.5)};
  harness->runCycles(1);
  EXPECT_EQ(striker().getClosestOpponent(target).unum, 0);
}

TEST_F(Striker2Test, FallenRobotStandsUpAndKeepsItsStates)
{
  start();
  striker().kickActive = true;
  sides()->goalSide = 1;
  harness->fed<FallState>().orientation = FallOrientation::fallenSideways;
  place({0.0, 0.0}, {1.0, 0.0}); // the ball far from the goal would clear both
  cycle();
  EXPECT_TRUE(output().active);
  EXPECT_EQ(output().decision, 0);
  EXPECT_EQ(request().skill, SkillRequest::none);
  EXPECT_EQ(request().motionRequest.specialActionRequest, SpecialActionId::STAND_UP_FRONT);
  EXPECT_TRUE(striker().kickActive);
  EXPECT_EQ(sides()->goalSide, 1);
}

TEST_F(Striker2Test, WalksForwardForFiveSecondsAfterTheOwnKickOff)
{
  start();
  place({-0.5, 1.0}, {0.0, 0.0});
  const int now = harness->fed<FrameInfo>().timeMs + 20;
  harness->fed<Gamestate>().ownKickOffTime = now - 4999;
  cycle();
  EXPECT_EQ(output().decision, 0);
  EXPECT_EQ(request().skill, SkillRequest::moveToPos);
  const MoveToRequest& moveTo = request().moveToRequest;
  EXPECT_TRUE(moveTo.active);
  EXPECT_EQ(moveTo.target, Pose2D(0.0, 4.5, 1.0));
  EXPECT_EQ(moveTo.tolerance, 0.5f);
  EXPECT_TRUE(moveTo.avoidObstacles);
  EXPECT_EQ(moveTo.ballObstacleRadius, 0.5f);

  cycle(1); // 5000 ms: the normal decision
  EXPECT_NE(output().decision, 0);
  harness->fed<Gamestate>().ownKickOffTime = harness->fed<FrameInfo>().timeMs + 1000; // later than now
  cycle();
  EXPECT_NE(output().decision, 0);
}

TEST_F(Striker2Test, GoalSideAimsBesideTheOpponentWithHysteresis)
{
  start();
  // Ball 2.8 m before the target: kick (decision 2) at the aim point A.
  place({12.0, 0.0}, {12.5, 0.0});
  const Vector2<> ball(12.5, 0.0);
  const double toTarget = 2.8;
  const double post = std::atan2(1.05, 2.5); // both posts from the ball, m

  // Opponent on the line to the goal centre: both parts are equal; the side
  // stays undecided and the right part is aimed at.
  harness->fed<LocalOtherRobots>().opponents = {robotAt(3, 14.0, 0.0)};
  cycle();
  EXPECT_EQ(output().decision, 2);
  EXPECT_EQ(sides()->goalSide, -1);
  EXPECT_EQ(request().skill, SkillRequest::kick3);
  // (The goal's half-width is a float: 1e-6.)
  EXPECT_NEAR(request().kickTarget.translation.x, ball.x + toTarget * std::cos(-post / 2), 1e-6);
  EXPECT_NEAR(request().kickTarget.translation.y, toTarget * std::sin(-post / 2), 1e-6);
  EXPECT_EQ(request().kickTarget.rotation, 0.0);
  EXPECT_EQ(request().angleTolerance, 0.2) << "0.8 times half the part is smaller";

  struct Step
  {
    double opponentY;
    int side;
  };
  const Step steps[] = {
    {-0.05, 0}, // the left part is larger
    {0.05, 0},  // the right part is larger, but not by 0.3 rad
    {0.5, 1},   // now it is
    {0.2, 1},
    {-0.5, 0},
  };
  for(const Step& s : steps)
  {
    harness->fed<LocalOtherRobots>().opponents = {robotAt(3, 14.0, s.opponentY)};
    cycle();
    EXPECT_EQ(sides()->goalSide, s.side) << s.opponentY;
  }
  // Aiming left of the opponent at (14, -0.5): between it and the left post.
  const double toOpponent = std::atan2(-0.5, 1.5);
  const double aim = (toOpponent + post) / 2;
  EXPECT_NEAR(request().kickTarget.translation.y, toTarget * std::sin(aim), 1e-6);
  EXPECT_NEAR(request().angleTolerance, std::max(0.8 * (post - aim), 0.2), 1e-6);

  // Leaving the kick range (more than 4 m from the target) resets the side.
  place({8.0, 0.0}, {11.0, 0.0});
  cycle();
  EXPECT_FALSE(striker().kickActive);
  EXPECT_EQ(sides()->goalSide, -1);
}

TEST_F(Striker2Test, DribbleSideHysteresis)
{
  start();
  place({-1.0, 0.0}, {0.0, 0.0}); // kick target (15.3, 0): direction 0
  struct Case
  {
    int from;
    double degrees; // direction of the opponent from the ball
    int to;
  };
  const Case cases[] = {
    {1, 60.0, -1}, {-1, -60.0, 0}, {-1, 55.0, 0}, {-1, -20.0, 1}, {-1, 0.0, -1}, {1, 5.0, 1}, {1, -60.0, 0},
    {0, 20.0, -1}, {0, -20.0, 1},  {0, 40.0, 0},  {0, 0.0, 0},    {0, -40.0, 0},
  };
  for(const Case& c : cases)
  {
    sides()->dribbleSide = c.from;
    const double a = fromDegrees(c.degrees);
    harness->fed<LocalOtherRobots>().opponents = {robotAt(3, 2.0 * std::cos(a), 2.0 * std::sin(a))};
    cycle();
    EXPECT_EQ(sides()->dribbleSide, c.to) << c.from << " " << c.degrees;
  }
}

TEST_F(Striker2Test, PanicKickPastTheOpponentMirroredAtTheSideLine)
{
  start();
  // Ball near the left side line; the opponent 0.5 m from the ball, 0.2 rad
  // right of the kicking line: the panic kick turns left by 0.6 rad, which
  // leaves the field, so it turns right instead.
  const Vector2<> ball(0.0, 9.8);
  const Vector2<> target(14.9, 0.85);
  const double line = (target - ball).angle();
  place({-1.0, 9.8}, ball);
  harness->fed<LocalOtherRobots>().opponents = {
    robotAt(3, 0.5 * std::cos(line - 0.2), 9.8 + 0.5 * std::sin(line - 0.2))};
  cycle();
  EXPECT_EQ(sides()->dribbleSide, 1);
  EXPECT_EQ(output().decision, 3);
  EXPECT_EQ(request().skill, SkillRequest::kick3);
  const Vector2<> expected = ball + Vector2<>(std::cos(line - 0.6), std::sin(line - 0.6)) * 4.0;
  EXPECT_NEAR(request().kickTarget.translation.x, expected.x, 1e-6);
  EXPECT_NEAR(request().kickTarget.translation.y, expected.y, 1e-6);
  EXPECT_EQ(request().angleTolerance, 0.5);
  EXPECT_EQ(request().kickMotion, MotionId::MOTION_COUNT);
  EXPECT_FALSE(request().kickMoveToOverride);
}

TEST_F(Striker2Test, StrongKickWhenTheOpponentsAreFarAndItsOutcomeIsLogged)
{
  start("", true);
  place({9.5, 0.0}, {10.0, 0.0});
  harness->fed<OppInfo>().oppTimeToBall = 12345.6;
  cycle();
  EXPECT_TRUE(striker().strongKickActive);
  EXPECT_EQ(striker().strongKickOppTime, 12345);
  EXPECT_EQ(output().decision, 1);
  EXPECT_EQ(request().skill, SkillRequest::kick4);
  EXPECT_FALSE(request().kickMoveToOverride);
  EXPECT_EQ(request().kickMotion, MotionId::MOTION_COUNT);
  // No opponent: the whole goal; aimed at its centre with 0.8 of the half-width.
  EXPECT_NEAR(request().kickTarget.translation.x, 15.3, 1e-9);
  EXPECT_NEAR(request().kickTarget.translation.y, 0.0, 1e-9);
  EXPECT_NEAR(request().angleTolerance, 0.8 * std::atan2(1.05, 5.0), 1e-6);

  // The ball rolls away more than 1 m: the strong kick ends; its outcome is
  // written 5 s later (not at exactly 5 s).
  setBall(*harness, 11.2, 0.0);
  cycle();
  EXPECT_FALSE(striker().strongKickActive);
  EXPECT_TRUE(striker().strongKickResultPending);
  place({15.0, 8.0}, {11.5, 0.3}); // far from the ball: no new strong kick
  cycle(5000);
  EXPECT_EQ(harness->readFile("exploration.log"), "");
  cycle(1);
  EXPECT_FALSE(striker().strongKickResultPending);
  char expected[80];
  std::snprintf(expected, sizeof(expected), "striker.strongKick  result  12345 %g\n", (Vector2<>(10.0, 0.0) - Vector2<>(11.5, 0.3)).abs());
  EXPECT_EQ(harness->readFile("exploration.log"), expected);
}

TEST_F(Striker2Test, StrongKickForcedByPlayModesAndAfterTheOpponentKickOff)
{
  start("", true);
  place({-8.0, 5.0}, {0.0, 0.0}); // ball far away: no strong kick by the conditions
  cycle();
  EXPECT_FALSE(striker().strongKickActive);

  // Within 15 s after the opponents' kick-off a strong kick always starts.
  harness->fed<Gamestate>().oppKickOffTime = harness->fed<FrameInfo>().timeMs + 20 - 14999;
  cycle();
  EXPECT_TRUE(striker().strongKickActive);
  EXPECT_EQ(output().decision, 1);
  EXPECT_EQ(request().kickTarget, Pose2D(0.0, 15.0, 0.0)) << "far from the goal: its centre";
  // It does not end before 17 s have passed since that kick-off.
  cycle(2001); // 17000 ms
  EXPECT_TRUE(striker().strongKickActive);
  cycle(1);
  EXPECT_FALSE(striker().strongKickActive);

  // Own kick-in and free kick: forced every cycle with start time 0; the end is not logged.
  for(int mode : {ownKickIn, ownFreeKick})
  {
    harness->fed<Gamestate>().playmodeInt = mode;
    cycle();
    EXPECT_TRUE(striker().strongKickActive);
    EXPECT_EQ(striker().strongKickStartTime, 0);
  }
  harness->fed<Gamestate>().playmodeInt = playOn;
  cycle();
  EXPECT_FALSE(striker().strongKickActive);
  EXPECT_FALSE(striker().strongKickResultPending);
  cycle(6000);
  EXPECT_EQ(harness->readFile("exploration.log"), "");
}

TEST_F(Striker2Test, OpponentTimeWithoutMeasurementIsClampedBeforeTheConversion)
{
  EXPECT_EQ(Striker2::toIntMilliseconds(2300.9), 2300);
  EXPECT_EQ(Striker2::toIntMilliseconds(100000.0), 100000);
  EXPECT_EQ(Striker2::toIntMilliseconds(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
  EXPECT_EQ(Striker2::toIntMilliseconds(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(Striker2::toIntMilliseconds(std::numeric_limits<double>::quiet_NaN()), std::numeric_limits<int>::max());
  EXPECT_EQ(Striker2::toIntMilliseconds(-1e12), std::numeric_limits<int>::min());

  start();
  place({9.5, 0.0}, {10.0, 0.0});
  harness->fed<OppInfo>().oppTimeToBall = std::numeric_limits<double>::infinity();
  cycle();
  EXPECT_TRUE(striker().strongKickActive);
  EXPECT_EQ(striker().strongKickOppTime, std::numeric_limits<int>::max());
}

TEST_F(Striker2Test, PenaltyModeStartsBetweenThreeAndFourAndAHalfMetresAndPrintsOnce)
{
  start("penaltymode=1\n");
  place({11.0, 0.0}, {11.8, 0.0}); // 3.5 m from the target (15.3, 0)
  std::string printed;
  for(int i = 0; i < 5; ++i)
    printed += cycle();
  EXPECT_EQ(printed, "penalty kick!\n");
  EXPECT_EQ(output().decision, 1);
  EXPECT_EQ(request().angleTolerance, fromDegrees(2.0));
  EXPECT_NEAR(request().kickTarget.translation.x, 15.3, 1e-9) << "the aim point";

  // Out of range and back: printed again; exactly 3.0 or 4.5 m does not start it.
  for(double x : {15.3 - 5.6, 15.3 - 4.5, 15.3 - 3.0})
  {
    place({x - 0.5, 0.0}, {x, 0.0});
    EXPECT_EQ(cycle(), "") << x;
    EXPECT_FALSE(striker().strongKickActive) << x;
  }
  place({11.0, 0.0}, {11.8, 0.0});
  EXPECT_EQ(cycle(), "penalty kick!\n");
}

TEST_F(Striker2Test, BlockDecisionAndPose)
{
  start();
  // The opponent right behind the ball (as seen from the target), nearer to it than the robot.
  place({-1.0, 0.5}, {0.0, 0.0});
  harness->fed<LocalOtherRobots>().opponents = {robotAt(3, -0.2, 0.0)};
  cycle();
  EXPECT_TRUE(striker().blockActive);
  EXPECT_EQ(output().decision, 4);
  EXPECT_EQ(request().skill, SkillRequest::moveToPos);
  const MoveToRequest& moveTo = request().moveToRequest;
  // Behind the opponent: 0.25 m beyond it on the line to the own goal.
  EXPECT_NEAR(moveTo.target.translation.x, -0.45, 1e-9);
  EXPECT_NEAR(moveTo.target.translation.y, 0.0, 1e-9);
  EXPECT_EQ(moveTo.target.rotation, 0.0);
  EXPECT_EQ(moveTo.tolerance, 0.1f);
  EXPECT_TRUE(moveTo.avoidObstacles);
  EXPECT_EQ(moveTo.ballObstacleRadius, -1.f);

  // The robot reaches the ball first: the block ends, the robot dribbles.
  place({-0.05, 0.05}, {0.0, 0.0});
  harness->fed<LocalOtherRobots>().opponents = {robotAt(3, -0.5, 0.0)};
  cycle();
  EXPECT_FALSE(striker().blockActive);
  EXPECT_EQ(output().decision, 5);
  EXPECT_EQ(request().skill, SkillRequest::dribble);
  EXPECT_EQ(request().kickTarget, Pose2D(0.0, 15.3, 0.0));
  EXPECT_FALSE(request().moveToRequest.avoidObstacles) << "the move-to request is written every cycle";
}

// The block beside an opponent that never plays the ball: the robot stands at its block pose,
// 0.16 m from the ball, and the opponent stays 0.2 m from it, so neither the opponent leaving
// nor the robot getting nearer than it ends the block. Once the ball has lain still for 5 s the
// block ends and the robot plays the ball; a ball the opponent moves keeps the block going.
TEST_F(Striker2Test, BlockEndsWhenTheOpponentLeavesTheBallLyingStill)
{
  for(const bool opponentPlays : {false, true})
  {
    SCOPED_TRACE(opponentPlays);
    start();
    // Seen from the target, the opponent is beside the ball: no panic kick.
    place({4.0, 0.2}, {6.03, 0.2});
    harness->fed<LocalOtherRobots>().opponents = {robotAt(3, 6.0, 0.0)};
    cycle();
    ASSERT_TRUE(striker().blockActive);
    ASSERT_EQ(output().decision, 4);

    Vector2<> ball(6.03, 0.2);
    place({5.87, 0.2}, ball); // at the block pose
    for(int t = 20; t <= 6000; t += 20)
    {
      if(opponentPlays)
      {
        ball.x -= 0.002; // 0.1 m/s towards the own goal, the opponent behind it
        place({ball.x - 0.16, 0.2}, ball);
        harness->fed<LocalOtherRobots>().opponents = {robotAt(3, ball.x - 0.03, 0.0)};
      }
      cycle();
      if(t < 4900 || opponentPlays)
      {
        ASSERT_EQ(output().decision, 4) << t << " ms";
      }
    }
    if(!opponentPlays)
    {
      EXPECT_FALSE(striker().blockActive);
      EXPECT_EQ(output().decision, 5) << "the ball is played towards the target";
      EXPECT_EQ(request().skill, SkillRequest::dribble);
      // Still beside the opponent and as near to the ball: no new block while the ball lies still.
      for(int i = 0; i < 50; ++i)
        cycle();
      EXPECT_FALSE(striker().blockActive);
    }
  }
}

TEST_F(Striker2Test, FinishedBlockIsLoggedWithTheExploredDistance)
{
  for(bool logFile : {false, true})
  {
    SCOPED_TRACE(logFile);
    start("", logFile);
    // Blocking an opponent at the ball in front of it: a panic kick through the block pose.
    place({-1.0, 0.0}, {0.0, 0.0});
    harness->fed<LocalOtherRobots>().opponents = {robotAt(3, 0.1, 0.0)};
    cycle();
    EXPECT_TRUE(striker().blockActive);
    EXPECT_EQ(output().decision, 3);
    EXPECT_TRUE(request().kickMoveToOverride);

    // The robot gets within 0.3 m of the ball.
    place({-0.25, 0.0}, {0.0, 0.0});
    cycle();
    EXPECT_TRUE(striker().blockActive);
    EXPECT_TRUE(striker().blockBallReached);
    const double distance = (request().moveToRequest.target.translation - Vector2<>(0.0, 0.0)).abs();
    if(logFile)
    {
      EXPECT_GE(distance, 0.1573 - 0.02 - 1e-12);
      EXPECT_LE(distance, 0.1573 + 0.02 + 1e-12);
    }
    else
      EXPECT_NEAR(distance, 0.1573, 1e-12) << "no exploration: the mean";

    // The opponent leaves; the ball has moved 0.3 m.
    place({0.0, 0.0}, {0.3, 0.0});
    harness->fed<LocalOtherRobots>().opponents = {robotAt(3, 1.8, 0.0)};
    cycle();
    EXPECT_FALSE(striker().blockActive);
    if(logFile)
    {
      char expected[80];
      std::snprintf(expected, sizeof(expected), "striker.block ballDist %g  result  0.3 1.5\n", distance);
      EXPECT_EQ(harness->readFile("exploration.log"), expected);
    }
    else
      EXPECT_FALSE(harness->fileExists("exploration.log"));
  }
}

TEST_F(Striker2Test, InactiveOutputFollowsTheGameAndDropsAPendingResult)
{
  start("", true);
  place({9.5, 0.0}, {10.0, 0.0});
  cycle();
  setBall(*harness, 11.2, 0.0);
  cycle();
  ASSERT_TRUE(striker().strongKickResultPending);

  harness->fed<PlayerRole>().roleInt = 2;
  place({12.0, 0.0}, {12.5, 0.0});
  cycle();
  EXPECT_FALSE(output().active);
  EXPECT_EQ(output().decision, 0);
  EXPECT_TRUE(striker().kickActive) << "states follow the game";
  EXPECT_FALSE(striker().strongKickResultPending);
  cycle(6000);
  EXPECT_EQ(harness->readFile("exploration.log"), "");
}
