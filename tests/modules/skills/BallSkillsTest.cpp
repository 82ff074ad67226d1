#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SkillInputs.h"
#include "math/Common.h"
#include "modules/skills/FootSelector.h"
#include "modules/skills/SkillDribble.h"

using skillstest::SkillHarness;

namespace
{
const Vector2<> rightKickPoint(0.115, -0.06);
const Vector2<> leftKickPoint(0.115, 0.06);

class FootSelectorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<SkillHarness>(in, "FootSelector ActiveFoot");
    harness->feed<RobotPose, BallPos, LocalOtherRobots, SkillRequest>();
    ASSERT_TRUE(harness->init());
  }

  /** Ball and kick target in field coordinates; returns whether the left foot is chosen. */
  bool select(const Vector2<>& ball, const Vector2<>& target)
  {
    in.setBall(ball.x, ball.y);
    in.skillRequest.kickTarget = Pose2D(0.0, target);
    harness->runCycles(1);
    const ActiveFoot& foot = *harness->get<ActiveFoot>();
    EXPECT_EQ(foot.kickPoint, foot.leftFoot ? leftKickPoint : rightKickPoint);
    return foot.leftFoot;
  }

  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};

// The target seen from the ball at this angle (rad) from the robot's heading (0).
Vector2<> targetAt(const Vector2<>& ball, double angle)
{
  return ball + Vector2<>(3.0, 0.0).rotate(angle);
}
} // namespace

TEST_F(FootSelectorTest, FirstCycleTargetAheadIsTheRightFoot)
{
  EXPECT_FALSE(select(Vector2<>(1.0, 0.0), Vector2<>(5.0, 0.0)));
}

TEST_F(FootSelectorTest, TargetSideWithHysteresis)
{
  const Vector2<> ball(1.0, 0.0);
  EXPECT_TRUE(select(ball, targetAt(ball, 0.3)));
  EXPECT_TRUE(select(ball, targetAt(ball, 0.0)));
  EXPECT_TRUE(select(ball, targetAt(ball, -0.19)));
  EXPECT_FALSE(select(ball, targetAt(ball, -0.21)));
  EXPECT_FALSE(select(ball, targetAt(ball, 0.19)));
  EXPECT_TRUE(select(ball, targetAt(ball, 0.21)));

  // A close ball (0.15 m or nearer) freezes the choice.
  const Vector2<> close(0.14, 0.0);
  EXPECT_TRUE(select(close, targetAt(close, -1.0)));
}

TEST_F(FootSelectorTest, ANearOpponentChoosesTheSideAwayFromIt)
{
  const Vector2<> ball(0.5, 0.0);
  const Vector2<> target(5.0, 0.0);
  // Seen from the ball, the opponent is 30 degrees clockwise of the kick direction.
  const Vector2<> opponent = ball + Vector2<>(0.6, 0.0).rotate(fromDegrees(-30.0));
  in.localOtherRobots.opponents = {skillstest::robotAt(7, opponent.x, opponent.y)};
  EXPECT_TRUE(select(ball, target));
  EXPECT_TRUE(harness->module<FootSelector>()->isOpponentNear());

  // The opponent rule stays in force up to 2 m away; then the target rule (straight ahead) keeps the left foot.
  in.localOtherRobots.opponents = {skillstest::robotAt(7, 1.9, 0.3)};
  select(ball, targetAt(ball, -0.5));
  EXPECT_TRUE(harness->module<FootSelector>()->isOpponentNear());
  EXPECT_FALSE(select(ball, targetAt(ball, -0.5))) << "opponent counter-clockwise of the kick direction";

  in.localOtherRobots.opponents.clear();
  select(ball, targetAt(ball, 0.0));
  EXPECT_FALSE(harness->module<FootSelector>()->isOpponentNear()) << "no opponent: 100 m";
}

TEST_F(FootSelectorTest, TheOpponentNearestToTheBallCounts)
{
  const Vector2<> ball(1.0, 0.0);
  in.localOtherRobots.opponents = {skillstest::robotAt(3, 3.0, 3.0),
                                   skillstest::robotAt(4, 1.2, -0.4)};
  EXPECT_TRUE(select(ball, Vector2<>(5.0, 0.0)));
}

namespace
{
class SkillGetBallTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<SkillHarness>(in, "SkillGetBall SkillGetBallOutput");
    harness->feed<SkillRequest, RobotPose, BallPos, ActiveFoot>();
    ASSERT_TRUE(harness->init());
    in.skillRequest.skill = SkillRequest::getBall;
    in.activeFoot.kickPoint = rightKickPoint;
  }

  const MoveToRequest& request(const Vector2<>& robot, const Vector2<>& ball, const Vector2<>& target)
  {
    in.robotPose.pose.translation = robot;
    in.setBall(ball.x, ball.y);
    in.skillRequest.kickTarget = Pose2D(0.0, target);
    harness->runCycles(1);
    const SkillGetBallOutput& output = *harness->get<SkillGetBallOutput>();
    EXPECT_TRUE(output.active);
    EXPECT_TRUE(output.moveToRequest.active);
    EXPECT_FLOAT_EQ(output.moveToRequest.tolerance, 0.1f);
    EXPECT_TRUE(output.moveToRequest.avoidObstacles);
    EXPECT_EQ(output.moveToRequest.ballObstacleRadius, -1.f);
    return output.moveToRequest;
  }

  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};
} // namespace

TEST_F(SkillGetBallTest, BehindTheBallOnTheKickLineTheKickPointTouchesTheBall)
{
  const MoveToRequest& r = request(Vector2<>(0.0, 0.0), Vector2<>(1.0, 0.0), Vector2<>(5.0, 0.0));
  EXPECT_NEAR(r.target.translation.x, 1.0 - 0.115, 1e-9);
  EXPECT_NEAR(r.target.translation.y, 0.06, 1e-9);
  EXPECT_EQ(r.target.rotation, 0.0);
}

TEST_F(SkillGetBallTest, FromTheSideItBacksOffAndSwingsRound)
{
  // Robot 90 degrees off the line (to the right of the kick direction, seen from the ball).
  const MoveToRequest& r = request(Vector2<>(1.0, -1.0), Vector2<>(1.0, 0.0), Vector2<>(5.0, 0.0));
  const double backOff = 0.2 * (pi_2 - pi / 16.0);
  EXPECT_NEAR(backOff, 0.275, 0.001);
  const Vector2<> offset = Vector2<>(-backOff, 0.0).rotate(pi_4); // towards the robot's side
  EXPECT_NEAR(r.target.translation.x, 1.0 + offset.x - 0.115, 1e-6);
  EXPECT_NEAR(r.target.translation.y, offset.y + 0.06, 1e-6);
  EXPECT_LT(offset.y, 0.0);

  // In front of the ball: the full 0.3 m, swung round by about 3/4 pi.
  const MoveToRequest& front = request(Vector2<>(2.0, 0.001), Vector2<>(1.0, 0.0), Vector2<>(5.0, 0.0));
  const Vector2<> back = front.target.translation - Vector2<>(1.0 - 0.115, 0.06);
  EXPECT_NEAR(back.abs(), 0.3, 1e-6);
  EXPECT_NEAR(std::abs(back.angle()), pi / 4.0, 1e-3);
}

TEST_F(SkillGetBallTest, TargetAtTheBallHasNoDirection)
{
  const MoveToRequest& r = request(Vector2<>(0.0, 0.0), Vector2<>(1.0, 1.0), Vector2<>(1.0, 1.0));
  EXPECT_EQ(r.target.rotation, 0.0);
  EXPECT_NEAR(r.target.translation.x, 1.0 - 0.115, 1e-9);
  EXPECT_NEAR(r.target.translation.y, 1.06, 1e-9);
}

TEST_F(SkillGetBallTest, OtherSkillsLeaveTheOutputInactiveAndUntouched)
{
  const Pose2D first = request(Vector2<>(0.0, 0.0), Vector2<>(1.0, 0.0), Vector2<>(5.0, 0.0)).target;
  in.skillRequest.skill = SkillRequest::dribble;
  in.setBall(3.0, 3.0);
  harness->runCycles(1);
  const SkillGetBallOutput& output = *harness->get<SkillGetBallOutput>();
  EXPECT_FALSE(output.active);
  EXPECT_TRUE(output.moveToRequest.active) << "stale, ignored by the planners";
  EXPECT_EQ(output.moveToRequest.target, first);
  EXPECT_EQ(output.motionRequest.motion, MotionId::DEAD) << "never written";
}

namespace
{
class SkillDribbleTest : public testing::Test
{
protected:
  void SetUp() override { start(""); }

  /** A new module with the configuration file's text (none when empty). */
  void start(const std::string& configText)
  {
    harness = std::make_unique<SkillHarness>(in, "SkillDribble SkillDribbleOutput");
    harness->feed<RobotPose, OtherRobots, BallPercept, BallPos, LocalBallPos, ActiveFoot, SkillRequest>();
    if(!configText.empty())
      harness->writeFile("config/SkillDribble.cfg", configText);
    ASSERT_TRUE(harness->init());
    in.skillRequest.skill = SkillRequest::dribble;
    in.activeFoot.kickPoint = rightKickPoint;
    in.ballPercept.updated = true;
  }

  SkillDribble& module() const { return *harness->module<SkillDribble>(); }
  const MoveToRequest& request() const { return harness->get<SkillDribbleOutput>()->moveToRequest; }

  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};
} // namespace

TEST_F(SkillDribbleTest, StartsAfterSixSeenCyclesWithAShortStepThenAMetre)
{
  // Ball 1 m straight ahead of the right foot, target straight beyond it.
  in.setBall(1.0, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
  for(int n = 1; n <= 5; ++n)
  {
    harness->runCycles(1);
    ASSERT_FALSE(module().isDribbling()) << n << " cycles: visibility " << module().ballVisibility();
    EXPECT_TRUE(request().avoidObstacles) << "positioning, ball farther than 0.5 m";
  }
  harness->runCycles(1);
  EXPECT_NEAR(module().ballVisibility(), 1.0 - std::pow(0.98, 6), 1e-12);
  ASSERT_TRUE(module().isDribbling());
  EXPECT_NEAR(request().target.translation.x, 0.09, 1e-9);
  EXPECT_NEAR(request().target.translation.y, 0.0, 1e-9);
  EXPECT_EQ(request().target.rotation, 0.0) << "keeps the heading";
  EXPECT_TRUE(request().avoidObstacles);

  harness->runCycles(1);
  EXPECT_NEAR(request().target.translation.x, 1.0, 1e-9);
  EXPECT_NEAR(request().target.translation.y, 0.0, 1e-9);
}

TEST_F(SkillDribbleTest, TheConfiguredTargetDistanceSetsHowFarAheadItWalks)
{
  // A nearer target makes the move-to skill walk slower through the ball.
  start("dribble_targetDist=0.5\n");
  in.setBall(0.2, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
  for(int n = 0; n < 30 && !module().isDribbling(); ++n)
    harness->runCycles(1);
  ASSERT_TRUE(module().isDribbling());
  EXPECT_NEAR(request().target.translation.x, 0.09, 1e-9) << "the first step stays short";
  harness->runCycles(1);
  EXPECT_NEAR(request().target.translation.x, 0.5, 1e-9);
  EXPECT_NEAR(request().target.translation.y, 0.0, 1e-9);
}

TEST_F(SkillDribbleTest, AShortTargetReachesToShortOfAFartherBall)
{
  // The short target is for walking through the ball. With the ball 1.4 m
  // away and an opponent standing between, 0.15 m ahead lay inside the
  // planner's disc around the opponent, the planner found no way, and the
  // robot stood still behind it.
  const struct
  {
    double ball;    // m ahead of the right foot
    double target;  // m ahead of the robot
  } cases[] = {{1.4, 1.0}, {0.9, 0.602}, {0.4, 0.15}, {0.2, 0.15}}; // 0.602: 0.3 m short of the ball
  for(const auto& c : cases)
  {
    start("dribble_targetDist=0.15\n");
    in.setBall(c.ball, -0.06);
    in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
    for(int n = 0; n < 30 && !module().isDribbling(); ++n)
      harness->runCycles(1);
    ASSERT_TRUE(module().isDribbling()) << c.ball;
    harness->runCycles(1); // past the short first step
    EXPECT_NEAR(request().target.translation.x, c.target, 1e-3) << "ball " << c.ball << " m ahead";
    EXPECT_NEAR(request().target.translation.y, 0.0, 1e-9);
  }
}

TEST_F(SkillDribbleTest, ABallBesideTheFootDoesNotStart)
{
  in.setBall(1.0, 0.0); // 0.06 m left of the right foot
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, 0.0);
  harness->runCycles(30);
  EXPECT_FALSE(module().isDribbling());
  EXPECT_NEAR(request().target.translation.x, 1.0 - 0.115, 1e-9) << "positioned behind the ball instead";
}

TEST_F(SkillDribbleTest, SwervesAwayFromAnOpponentAtTheBall)
{
  in.setBall(0.15, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
  for(int n = 0; n < 30 && !module().isDribbling(); ++n)
    harness->runCycles(1);
  ASSERT_TRUE(module().isDribbling());
  harness->runCycles(1); // past the short first step
  // 30 degrees to the left as seen from the ball, about 1 m from the robot.
  const Vector2<> opponent = Vector2<>(0.15, -0.06) + Vector2<>(0.9, 0.0).rotate(fromDegrees(30.0));
  in.otherRobots.opponents = {skillstest::robotAt(5, opponent.x, opponent.y)};
  harness->runCycles(1);
  ASSERT_TRUE(module().isDribbling());
  const Vector2<> walk = request().target.translation;
  EXPECT_NEAR(walk.abs(), 1.0, 1e-9);
  EXPECT_NEAR(toDegrees(walk.angle()), -50.0, 1e-6) << "turned 50 degrees to the right";
  EXPECT_FALSE(request().avoidObstacles) << "ball within 0.3 m";
}

TEST_F(SkillDribbleTest, StopsWhenTheBallGetsAwayOrIsNotSeen)
{
  in.setBall(1.0, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
  harness->runCycles(10);
  ASSERT_TRUE(module().isDribbling());

  in.setBall(2.6, -0.06);
  harness->runCycles(1);
  EXPECT_FALSE(module().isDribbling()) << "beyond stop_ballDist";

  in.setBall(1.0, -0.06);
  harness->runCycles(1);
  ASSERT_TRUE(module().isDribbling());
  in.ballPercept.updated = false;
  int cycles = 0;
  while(module().isDribbling() && cycles < 1000)
  {
    harness->runCycles(1);
    ++cycles;
  }
  EXPECT_GT(cycles, 100);
  EXPECT_LT(module().ballVisibility(), 0.01);
}

TEST_F(SkillDribbleTest, StoppingNeedsBothTheAngleAndTheTargetShift)
{
  in.setBall(1.0, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
  harness->runCycles(10);
  ASSERT_TRUE(module().isDribbling());
  // 45 degrees off the line foot-ball, but the target lies close to the line of sight.
  in.skillRequest.kickTarget = Pose2D(0.0, 1.3, 0.24);
  harness->runCycles(1);
  EXPECT_TRUE(module().isDribbling());
  in.skillRequest.kickTarget = Pose2D(0.0, 2.0, 1.0);
  harness->runCycles(1);
  EXPECT_FALSE(module().isDribbling());
}

TEST_F(SkillDribbleTest, ATargetBehindLeavesOnlyTheAngleTest)
{
  // Ball and target behind the robot, on the line of its right foot: the
  // target shift counts as 100 m, so the angle test alone starts and stops it.
  in.setBall(-1.0, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, -5.0, -0.06);
  harness->runCycles(10);
  EXPECT_TRUE(module().isDribbling());
  in.skillRequest.kickTarget = Pose2D(0.0, -5.0, 3.0); // about 37 degrees off
  harness->runCycles(1);
  EXPECT_FALSE(module().isDribbling());
}

TEST_F(SkillDribbleTest, OtherSkillsKeepTheMode)
{
  in.setBall(1.0, -0.06);
  in.skillRequest.kickTarget = Pose2D(0.0, 5.0, -0.06);
  harness->runCycles(10);
  ASSERT_TRUE(module().isDribbling());
  in.skillRequest.skill = SkillRequest::getBall;
  in.setBall(8.0, 8.0);
  harness->runCycles(5);
  EXPECT_FALSE(harness->get<SkillDribbleOutput>()->active);
  EXPECT_TRUE(module().isDribbling());
}
