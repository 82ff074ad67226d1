// The set plays of the restarts: own corner kick, opponent free kicks, own
// and opponent goal kicks.

#include <gtest/gtest.h>

#include <memory>

#include "SetPlayFeeds.h"
#include "math/Common.h"
#include "modules/behavior2/CornerkickOwn.h"
#include "modules/behavior2/FreekickOpp.h"
#include "modules/behavior2/GoalkickOpp.h"
#include "modules/behavior2/GoalkickOwn.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
// Runs the four set-play modules side by side on the same fed inputs. A test sets play mode, role
// and poses, runs a cycle and then checks one module's output. Each test gets a new fixture and
// harness, so a ball position remembered by a module does not leak into the next test, but within
// a test it carries over from cycle to cycle.
class SetPlayTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(
        processConfig({"CornerkickOwn CornerkickOwnOutput", "FreekickOpp FreekickOppOutput",
                       "GoalkickOwn GoalkickOwnOutput", "GoalkickOpp GoalkickOppOutput"}));
    // The inputs are fed and filled before init. LocalBallPos and BallPercept are not among them,
    // so setBall writes only BallPos here.
    feed<FieldDimensions, Gamestate, PlayerInfo, PlayerRole, RobotPose, BallPos, FallState,
         OtherRobots>(*harness, fillDefaults);
    ASSERT_TRUE(harness->init());
  }

  // Changed inputs show in the outputs only after a cycle, so every check needs one after the last
  // change.
  void cycle() { harness->runCycles(1); }

  template <class Output> const Output& get() const { return *harness->get<Output>(); }

  // Checks a walking request together with the settings the set plays share. The target is
  // computed and gets a small margin; tolerance and ball radius are plain constants and are
  // compared exactly, as floats.
  static void expectMoveTo(const BehaviorOutput& output, const Pose2D& target)
  {
    EXPECT_TRUE(output.active);
    const SkillRequest& r = output.skillRequest;
    EXPECT_EQ(r.skill, SkillRequest::moveToPos);
    EXPECT_TRUE(r.moveToRequest.active);
    EXPECT_NEAR(r.moveToRequest.target.translation.x, target.translation.x, 1e-9);
    EXPECT_NEAR(r.moveToRequest.target.translation.y, target.translation.y, 1e-9);
    EXPECT_NEAR(r.moveToRequest.target.rotation, target.rotation, 1e-9);
    EXPECT_EQ(r.moveToRequest.tolerance, 0.1f);
    EXPECT_TRUE(r.moveToRequest.avoidObstacles);
    EXPECT_EQ(r.moveToRequest.ballObstacleRadius, -1.f);
    EXPECT_FALSE(output.beamRequest.active);
  }

  // The kick counterpart of expectMoveTo. The target pose always has rotation 0, and target and
  // angle tolerance must match exactly, so expected values have to be written just as the module
  // produces them.
  static void expectKickTo(const BehaviorOutput& output, const Vector2<>& target, double tolerance)
  {
    EXPECT_TRUE(output.active);
    const SkillRequest& r = output.skillRequest;
    EXPECT_EQ(r.skill, SkillRequest::kick4);
    EXPECT_FALSE(r.kickMoveToOverride);
    EXPECT_EQ(r.kickTarget, Pose2D(0.0, target));
    EXPECT_EQ(r.angleTolerance, tolerance);
    EXPECT_EQ(r.kickMotion, MotionId::MOTION_COUNT);
    EXPECT_FALSE(output.beamRequest.active);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

// Role 2 is a supporter. With the ball last seen on the right in play, the spots are (13.2, 1),
// (13, 0) and (12.8, -1), and the teammates ahead of the robot decide which one it takes.
TEST_F(SetPlayTest, OwnCornerKickSupportersOrderThemselvesByY)
{
  // Play on with the ball at y = -4 just before the corner kick.
  harness->fed<PlayerRole>().roleInt = 2;
  // This cycle in normal play is what makes the module remember y = -4; the corner kick further
  // down relies on it.
  setBall(*harness, 14.0, -4.0);
  cycle();
  EXPECT_FALSE(get<CornerkickOwnOutput>().active);
  EXPECT_EQ(harness->module<CornerkickOwn>()->lastBallY, -4.0);

  harness->fed<Gamestate>().playmodeInt = ownCornerKick;
  setBall(*harness, 15.0, -10.0);
  setRobot(*harness, 11.0, 0.0);
  harness->fed<OtherRobots>().teammates = {
    robotAt(3, 13.0, 0.5),  // ahead, at the goal mouth on the left
    robotAt(4, 12.5, -3.0), // ahead, beside the goal mouth
    robotAt(5, 5.0, 5.0),   // behind
  };
  cycle();
  // Robot 3 is ahead on the left and takes the first spot, leaving the middle one. Robot 5 at x =
  // 5 is behind this robot at x = 11 and does not count.
  expectMoveTo(get<CornerkickOwnOutput>(), Pose2D(0.0, 13.0, 0.0));
  EXPECT_EQ(harness->module<CornerkickOwn>()->lastBallY, -4.0) << "kept during the corner kick";

  // Nobody on the left: the spot on the far side of the goal from the ball...
  harness->fed<OtherRobots>().teammates.erase(harness->fed<OtherRobots>().teammates.begin());
  cycle();
  expectMoveTo(get<CornerkickOwnOutput>(), Pose2D(0.0, 13.2, 1.0));
  // ...two on the left: the spot on the ball's side, farthest from the goal line.
  harness->fed<OtherRobots>().teammates = {robotAt(3, 13.0, 0.5), robotAt(6, 14.0, 1.0), robotAt(7, 13.5, 0.2)};
  cycle();
  expectMoveTo(get<CornerkickOwnOutput>(), Pose2D(0.0, 12.8, -1.0));

  // Four ahead: inactive, and the ball's y from before the corner kick stays.
  harness->fed<OtherRobots>().teammates.push_back(robotAt(8, 12.0, -5.0));
  // The ball moves to the other side so that overwriting the remembered -4 would show.
  setBall(*harness, 15.0, 10.0);
  cycle();
  EXPECT_FALSE(get<CornerkickOwnOutput>().active);
  EXPECT_EQ(harness->module<CornerkickOwn>()->lastBallY, -4.0);
}

// A remembered y of 3 mirrors the spots across the field's long axis, so the one on the ball's
// side becomes (12.8, 1). The middle spot (13, 0) is its own mirror image.
TEST_F(SetPlayTest, OwnCornerKickMirroredForABallThatWasOnTheLeft)
{
  harness->fed<PlayerRole>().roleInt = 2;
  setBall(*harness, 14.0, 3.0);
  cycle();
  harness->fed<Gamestate>().playmodeInt = ownCornerKick;
  setRobot(*harness, 11.0, 0.0);
  cycle();
  expectMoveTo(get<CornerkickOwnOutput>(), Pose2D(0.0, 12.8, 1.0)); // k = 0, mirrored spot 2

  harness->fed<OtherRobots>().teammates = {robotAt(3, 13.0, 0.5)};
  cycle();
  expectMoveTo(get<CornerkickOwnOutput>(), Pose2D(0.0, 13.0, 0.0));
}

TEST_F(SetPlayTest, OwnCornerKickStrikerKicksGoalieIsLeftAlone)
{
  harness->fed<Gamestate>().playmodeInt = ownCornerKick;
  harness->fed<PlayerRole>().roleInt = 1;
  cycle();
  // The striker aims 1 m in front of the centre of the opponent goal line at x = 15.
  expectKickTo(get<CornerkickOwnOutput>(), Vector2<>(14.0, 0.0), 0.05);

  harness->fed<PlayerRole>().roleInt = 0;
  setBall(*harness, 15.0, 9.0);
  cycle();
  EXPECT_FALSE(get<CornerkickOwnOutput>().active);
  // For the goalie the module goes on remembering the ball even during the corner kick, unlike the
  // supporter case with four teammates ahead, where the old value stays.
  EXPECT_EQ(harness->module<CornerkickOwn>()->lastBallY, 9.0);
}

TEST_F(SetPlayTest, OpponentFreeKickStrikerWaitsBetweenBallAndOwnGoalFacingTheBall)
{
  harness->fed<PlayerRole>().roleInt = 1;
  // All four opponent restarts must lead to the same waiting point.
  for(int mode : {oppFreeKick, oppCornerKick, oppKickIn, oppGoalKick})
  {
    harness->fed<Gamestate>().playmodeInt = mode;
    setBall(*harness, 0.0, 0.0);
    cycle();
    expectMoveTo(get<FreekickOppOutput>(), Pose2D(0.0, -1.7, 0.0));
  }

  // The ball on the point the robot backs off towards: no offset, facing -pi.
  setBall(*harness, -14.7, 0.0);
  cycle();
  // The offset has length zero here and its angle is 0. Adding pi and normalizing gives -pi, not
  // pi, and the check tells the two apart.
  expectMoveTo(get<FreekickOppOutput>(), Pose2D(-pi, -14.7, 0.0));

  setBall(*harness, -5.0, 6.0);
  cycle();
  // The offset points from the ball to (-14.7, 0), shortened to 1.7 m. For the ball at (-5, 6) it
  // is about (-1.45, -0.89), so the robot waits near (-6.45, 5.11), turned by about 0.55 rad
  // towards the ball.
  Vector2<> offset(-14.7 + 5.0, -6.0);
  offset.normalize(1.7);
  expectMoveTo(get<FreekickOppOutput>(), Pose2D(normalizeAngle(offset.angle() + pi), Vector2<>(-5.0, 6.0) + offset));

  // Other roles and modes: inactive.
  harness->fed<Gamestate>().playmodeInt = ownFreeKick;
  cycle();
  EXPECT_FALSE(get<FreekickOppOutput>().active);
  harness->fed<Gamestate>().playmodeInt = oppFreeKick;
  harness->fed<PlayerRole>().roleInt = 2;
  cycle();
  EXPECT_FALSE(get<FreekickOppOutput>().active);
}

TEST_F(SetPlayTest, OwnGoalKickClearsToTheOtherWingAndLinesUpTheSupporters)
{
  // The ball's y just before the goal kick: exactly 0.
  harness->fed<PlayerRole>().roleInt = 0;
  // Zero is the boundary case: it counts as the right side, so the kick below goes to the left
  // wing at y = 7.
  setBall(*harness, -15.5, 0.0);
  cycle();
  EXPECT_FALSE(get<GoalkickOwnOutput>().active);

  harness->fed<Gamestate>().playmodeInt = ownGoalKick;
  // The ball now lies at y = 2, which would select the other wing. The expected target shows that
  // the side comes from the last cycle before the goal kick.
  setBall(*harness, -14.0, 2.0);
  cycle();
  expectKickTo(get<GoalkickOwnOutput>(), Vector2<>(-7.5, 7.0), 0.3);
  harness->fed<PlayerRole>().roleInt = 1;
  cycle();
  expectKickTo(get<GoalkickOwnOutput>(), Vector2<>(-7.5, 7.0), 0.3);

  harness->fed<PlayerRole>().roleInt = 2;
  setRobot(*harness, -5.0, -3.5, 1.0);
  cycle();
  // Only the robot's y is kept; its rotation of 1.0 is replaced by 0.
  expectMoveTo(get<GoalkickOwnOutput>(), Pose2D(0.0, -12.8, -3.5));

  // A ball that went out on the left side: the kick goes to the right wing.
  harness->fed<Gamestate>().playmodeInt = playOn;
  // Back in normal play for one cycle, otherwise the module would still use the earlier y of 0.
  setBall(*harness, -15.5, 0.5);
  cycle();
  harness->fed<Gamestate>().playmodeInt = ownGoalKick;
  harness->fed<PlayerRole>().roleInt = 0;
  cycle();
  expectKickTo(get<GoalkickOwnOutput>(), Vector2<>(-7.5, -7.0), 0.3);
}

TEST_F(SetPlayTest, OpponentGoalKickSupportersHoldBackInTheOpponentHalf)
{
  harness->fed<Gamestate>().playmodeInt = oppGoalKick;
  harness->fed<PlayerRole>().roleInt = 2;
  harness->fed<PlayerRole>().pose = Pose2D(0.4, 2.0, -1.0);
  cycle();
  // A role position at x = 2 is pulled back to x = -1 and moved outwards from y = -1 to -1.5,
  // keeping its rotation.
  expectMoveTo(get<GoalkickOppOutput>(), Pose2D(0.4, -1.0, -1.5));

  harness->fed<PlayerRole>().pose = Pose2D(-0.4, -2.0, -1.0);
  cycle();
  // A role position already at x = -2 is passed on unchanged.
  expectMoveTo(get<GoalkickOppOutput>(), Pose2D(-0.4, -2.0, -1.0));

  // The striker is left out because FreekickOpp handles role 1 in the opponent's goal kick, so the
  // two behaviours do not compete.
  harness->fed<PlayerRole>().roleInt = 1;
  cycle();
  EXPECT_FALSE(get<GoalkickOppOutput>().active);
  harness->fed<PlayerRole>().roleInt = 2;
  harness->fed<Gamestate>().playmodeInt = ownGoalKick;
  cycle();
  EXPECT_FALSE(get<GoalkickOppOutput>().active);
}

TEST_F(SetPlayTest, FallenPlayersStandUpInEveryActiveSetPlay)
{
  harness->fed<FallState>().orientation = FallOrientation::fallenForwards;
  struct Case
  {
    int playMode;
    int role;
    // Returns the output as its base type so that one loop can check four different output types.
    // The lambdas below capture nothing and therefore convert to this plain function pointer.
    const BehaviorOutput* (*output)(const ModuleHarness&);
  };
  const Case cases[] = {
    {ownCornerKick, 2, [](const ModuleHarness& h) -> const BehaviorOutput* { return h.get<CornerkickOwnOutput>(); }},
    {oppKickIn, 1, [](const ModuleHarness& h) -> const BehaviorOutput* { return h.get<FreekickOppOutput>(); }},
    {ownGoalKick, 0, [](const ModuleHarness& h) -> const BehaviorOutput* { return h.get<GoalkickOwnOutput>(); }},
    {oppGoalKick, 2, [](const ModuleHarness& h) -> const BehaviorOutput* { return h.get<GoalkickOppOutput>(); }},
  };
  for(const Case& c : cases)
  {
    harness->fed<Gamestate>().playmodeInt = c.playMode;
    harness->fed<PlayerRole>().roleInt = c.role;
    cycle();
    const BehaviorOutput& output = *c.output(*harness);
    EXPECT_TRUE(output.active) << c.playMode;
    // Standing up is requested directly as a motion and replaces the walk or kick, so no skill may
    // be selected.
    EXPECT_EQ(output.skillRequest.skill, SkillRequest::none) << c.playMode;
    EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::SPECIAL_ACTION);
    EXPECT_EQ(output.skillRequest.motionRequest.specialActionRequest, 1);
    EXPECT_FALSE(output.skillRequest.moveToRequest.target.translation.x != 0.0) << "nothing else written";
  }
}
