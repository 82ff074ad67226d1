// The first striker: goal kick, panic kick and dribbling.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SetPlayFeeds.h"
#include "math/Common.h"
#include "modules/behavior2/Striker.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
class StrikerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"Striker StrikerOutput"}));
    feed<FieldDimensions, Gamestate, PlayerRole, FrameInfo, FallState, RobotPose, BallPos,
         LocalOtherRobots>(*harness, fillDefaults);
    harness->fed<PlayerRole>().roleInt = 1;
    ASSERT_TRUE(harness->init());
  }

  void cycle() { harness->runCycles(1); }

  void place(const Vector2<>& robot, const Vector2<>& ball, double rotation = 0.0)
  {
    setRobot(*harness, robot.x, robot.y, rotation);
    setBall(*harness, ball.x, ball.y);
  }
  void opponents(std::vector<OtherRobotsData::Robot> robots)
  {
    harness->fed<LocalOtherRobots>().opponents = std::move(robots);
  }

  Striker& striker() const { return *harness->module<Striker>(); }
  // The program-wide panic hysteresis; hold the access only within one statement.
  SharedState::Access<Striker::PanicState> panic() const
  {
    return harness->controller().getSharedState().access<Striker::PanicState>();
  }
  const StrikerOutput& output() const { return *harness->get<StrikerOutput>(); }
  const SkillRequest& request() const { return output().skillRequest; }

  void expectDribbleTo(const Vector2<>& target) const
  {
    EXPECT_TRUE(output().active);
    EXPECT_FALSE(panic()->active);
    EXPECT_EQ(request().skill, SkillRequest::dribble);
    EXPECT_NEAR(request().kickTarget.translation.x, target.x, 1e-6);
    EXPECT_NEAR(request().kickTarget.translation.y, target.y, 1e-6);
    EXPECT_EQ(request().kickTarget.rotation, 0.0);
  }

  void expectPanicKickTo(const Vector2<>& target) const
  {
    EXPECT_TRUE(panic()->active);
    EXPECT_EQ(request().skill, SkillRequest::kick3);
    EXPECT_NEAR(request().kickTarget.translation.x, target.x, 1e-6);
    EXPECT_NEAR(request().kickTarget.translation.y, target.y, 1e-6);
    EXPECT_EQ(request().angleTolerance, 0.3);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(StrikerTest, OtherRolesLeaveEverythingAsItIs)
{
  striker().goalKickActive = true;
  panic()->active = true;
  harness->fed<PlayerRole>().roleInt = 2;
  place({0.0, 0.0}, {1.0, 0.0});
  cycle();
  EXPECT_FALSE(output().active);
  EXPECT_EQ(request().skill, SkillRequest::none);
  EXPECT_TRUE(striker().goalKickActive);
  EXPECT_TRUE(panic()->active);

  harness->fed<PlayerRole>().roleInt = 1;
  harness->fed<FallState>().orientation = FallOrientation::fallenForwards;
  cycle();
  EXPECT_TRUE(output().active);
  EXPECT_EQ(request().motionRequest.specialActionRequest, 1);
  EXPECT_TRUE(striker().goalKickActive);
  EXPECT_EQ(output().decision, 0);
}

TEST_F(StrikerTest, WithoutAThreateningOpponentTheStrikerDribbles)
{
  place({-1.0, 0.0}, {0.0, 3.0});
  cycle();
  expectDribbleTo(Vector2<>(14.9, 0.85)); // beside the goal: short of the line, within the posts
  const double tolerance = request().angleTolerance;

  // An opponent right at the ball but behind the robot's heading (seen from the ball) is ignored.
  place({-1.0, 0.0}, {0.0, 0.0});
  opponents({robotAt(3, -0.3, 0.0)});
  cycle();
  expectDribbleTo(Vector2<>(15.3, 0.0));
  // So is one close to the kicking line but more than 10 m from the robot.
  place({-9.5, 0.0}, {0.0, 0.0});
  opponents({robotAt(3, 1.0, 0.2)});
  cycle();
  expectDribbleTo(Vector2<>(15.3, 0.0));
  EXPECT_EQ(request().angleTolerance, tolerance) << "not written while dribbling";
  EXPECT_EQ(output().decision, 0);
}

TEST_F(StrikerTest, NearTheOwnGoalTheTargetIsAClearingPoint)
{
  place({-13.0, 0.0}, {-15.3, 0.0});
  cycle();
  expectDribbleTo(Vector2<>(0.0, 0.0));
  place({-13.0, 3.0}, {-12.3, 4.0});
  cycle();
  expectDribbleTo(Vector2<>(6.0, 8.0));
}

TEST_F(StrikerTest, GoalKickStartsNearTheTargetAndEndsOnlyWellAway)
{
  struct Step
  {
    double ballX;
    bool goalKick;
  };
  // Ball on the centre line: the target is (15.3, 0).
  const Step steps[] = {
    {11.0, false}, {11.4, true}, // within 4.0 m of the target
    {10.9, true},  {10.7, false}, // ends beyond 4.5 m (and below L - 2.5)
    {13.1, true},                 // beyond L - 2.0 along x
  };
  for(const Step& s : steps)
  {
    place({s.ballX - 1.0, 0.0}, {s.ballX, 0.0});
    cycle();
    EXPECT_EQ(striker().goalKickActive, s.goalKick) << s.ballX;
  }
  EXPECT_EQ(request().skill, SkillRequest::kick3);
  EXPECT_EQ(request().kickTarget, Pose2D(0.0, 15.0, 0.0));
  // The smaller angle between a post and the centre, times 0.8.
  EXPECT_NEAR(request().angleTolerance, std::max(0.8 * std::atan2(1.05, 15.0 - 13.1), 0.2), 1e-6);

  // Ball beside the goal, near the line: dBT is large, but x keeps it on.
  place({13.0, 8.0}, {13.5, 8.0});
  cycle();
  EXPECT_TRUE(striker().goalKickActive);
  place({11.5, 8.0}, {12.4, 8.0}); // x below L - 2.5 and far from the target: off
  cycle();
  EXPECT_FALSE(striker().goalKickActive);
}

TEST_F(StrikerTest, PanicKickPastAnOpponentNearTheKickingLine)
{
  place({-1.0, 0.0}, {0.0, 0.0});
  // 45 degrees left at 1.41 m: 1.58 m from the line (measured from the robot), panic.
  opponents({robotAt(3, 1.0, 1.0)});
  cycle();
  EXPECT_EQ(panic()->side, 0) << "delta 0.785 is outside both bands";
  expectPanicKickTo(Vector2<>(5.0, 0.0));

  // Slightly left of the line: the side becomes -1, the kick turns right by 0.4 rad.
  opponents({robotAt(3, 1.0, 0.3)});
  cycle();
  EXPECT_EQ(panic()->side, -1);
  expectPanicKickTo(Vector2<>(5.0 * std::cos(-0.4), 5.0 * std::sin(-0.4)));

  // In play on an opponent at the ball is kicked at (before the side rotation).
  panic()->side = 0;
  opponents({robotAt(3, 0.3, 0.2)});
  cycle();
  EXPECT_EQ(panic()->side, 0) << "delta is 0";
  expectPanicKickTo(Vector2<>(0.3, 0.2) * (5.0 / Vector2<>(0.3, 0.2).abs()));
  // Outside play on: past it towards the kick target (delta 0.59 keeps the side).
  harness->fed<Gamestate>().playmodeInt = ownKickIn;
  cycle();
  EXPECT_EQ(panic()->side, 0);
  expectPanicKickTo(Vector2<>(5.0, 0.0));
}

TEST_F(StrikerTest, LateralMeasureIsSigned)
{
  place({-1.0, 0.0}, {0.0, 0.0});
  // Left of the line, 2.8 m out (from the robot): no panic kick.
  opponents({robotAt(3, 1.0, 2.0)});
  cycle();
  EXPECT_FALSE(panic()->active);
  // The same on the right: negative, which always passes.
  opponents({robotAt(3, 1.0, -2.0)});
  cycle();
  EXPECT_TRUE(panic()->active);
  EXPECT_EQ(panic()->side, 0);
  // Kept while the lateral measure stays below 2.5 m; dropped beyond.
  opponents({robotAt(3, 1.0, 1.5)}); // 1.9 m
  cycle();
  EXPECT_TRUE(panic()->active);
  opponents({robotAt(3, 1.5, 2.0)}); // 2.5 m from the ball, lateral 2.57 m
  cycle();
  EXPECT_FALSE(panic()->active);
}

TEST_F(StrikerTest, PanicHysteresisLivesInTheProgramsSharedState)
{
  place({-1.0, 0.0}, {0.0, 0.0});
  // 2.36 m from the kicking line (measured from the robot), 2.16 m from the
  // ball: inside the hysteresis band, so the shared record decides.
  opponents({robotAt(3, 1.2, 1.8)});
  panic()->active = true;
  cycle();
  EXPECT_TRUE(panic()->active);
  EXPECT_EQ(request().skill, SkillRequest::kick3);
  // A new game starts the shared state over: no panic kick to keep.
  harness->controller().getSharedState().reset();
  cycle();
  EXPECT_FALSE(panic()->active);
  EXPECT_EQ(request().skill, SkillRequest::dribble);
}

TEST_F(StrikerTest, PanicSideHysteresis)
{
  place({-1.0, 0.0}, {0.0, 0.0});
  struct Case
  {
    int from;
    double delta; // rad, direction of the opponent from the ball
    int to;
  };
  const Case cases[] = {
    {-1, 0.7, 0}, {-1, -0.3, 1}, {-1, 0.1, -1}, {1, -0.7, 0}, {1, 0.3, -1}, {1, -0.1, 1},
    {0, 0.3, -1}, {0, -0.3, 1},  {0, 0.55, 0},  {1, 0.55, -1},
  };
  for(const Case& c : cases)
  {
    panic()->active = true;
    panic()->side = c.from;
    opponents({robotAt(3, 0.8 * std::cos(c.delta), 0.8 * std::sin(c.delta))});
    cycle();
    EXPECT_EQ(panic()->side, c.to) << c.from << " " << c.delta;
  }
}

TEST_F(StrikerTest, CcwAngle)
{
  EXPECT_NEAR(Striker::ccw(Vector2<>(1.0, 0.0), Vector2<>(0.0, 1.0)), pi_2, 1e-6);
  EXPECT_NEAR(Striker::ccw(Vector2<>(1.0, 0.0), Vector2<>(0.0, -1.0)), 3.0 * pi_2, 1e-6);
  EXPECT_NEAR(Striker::ccw(Vector2<>(1.0, 0.0), Vector2<>(2.0, 0.0)), pi2, 1e-6) << "aligned: a full turn";
  EXPECT_EQ(Striker::ccw(Vector2<>(), Vector2<>(1.0, 0.0)), 0.f);
}
