// The goalie: clear test, clearing kick, positioning on the line from the own
// goal centre to the ball, and the penalty mode.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SetPlayFeeds.h"
#include "math/Common.h"
#include "modules/behavior2/Goalie.h"
#include "support/ModuleHarness.h"

using namespace setplaytest;
using testsupport::ModuleHarness;

namespace
{
// Runs the goalie alone on fed inputs. Tests call start() themselves instead of relying on SetUp,
// because the configuration differs between them and one test restarts the harness for each of its
// cases.
class GoalieTest : public testing::Test
{
protected:
  void start(const std::string& goalieConfig = "")
  {
    harness.reset(); // the old harness leaves its directory first
    harness = std::make_unique<ModuleHarness>(processConfig({"Goalie GoalieOutput"}));
    feed<Gamestate, FieldDimensions, PlayerInfo, PlayerRole, FallState, RobotPose, BallPos,
         OtherRobots>(*harness, fillDefaults);
    setRobot(*harness, -14.0, 0.0);
    // Written before init() so that the goalie finds its keys in place; with an empty string no
    // file is created and the defaults apply.
    if(!goalieConfig.empty())
      harness->writeFile("config/Goalie.cfg", goalieConfig);
    harness->enableLog(true);
    ASSERT_TRUE(harness->init());
  }

  /** Runs a cycle; returns the goalie's log line ("" for none). */
  std::string cycle()
  {
    const std::string output = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
    const std::string prefix = "[Goalie] ";
    const std::size_t at = output.find(prefix);
    if(at == std::string::npos)
      return "";
    // A second line is reported without ending the test; the first one is still returned.
    EXPECT_EQ(output.find(prefix, at + 1), std::string::npos) << "one line per cycle: " << output;
    const std::size_t begin = at + prefix.size();
    return output.substr(begin, output.find('\n', begin) - begin);
  }

  const GoalieOutput& output() const { return *harness->get<GoalieOutput>(); }
  const SkillRequest& request() const { return output().skillRequest; }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(GoalieTest, OnlyTheGoalieIsActiveAndAFallenGoalieStandsUp)
{
  start();
  harness->fed<PlayerRole>().roleInt = 2;
  EXPECT_EQ(cycle(), "");
  EXPECT_FALSE(output().active);
  EXPECT_EQ(output().decision, 0);

  harness->fed<PlayerRole>().roleInt = 0;
  harness->fed<FallState>().orientation = FallOrientation::fallenForwards;
  // The decision stays 0 here as for an inactive goalie, so only the active flag tells the two
  // apart.
  EXPECT_EQ(cycle(), "") << "the stand-up cycle writes no line";
  EXPECT_TRUE(output().active);
  EXPECT_EQ(output().decision, 0);
  EXPECT_EQ(request().skill, SkillRequest::none);
  EXPECT_EQ(request().motionRequest.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(request().motionRequest.specialActionRequest, 1);
  EXPECT_FALSE(output().beamRequest.active);
}

TEST_F(GoalieTest, ClearTestByDistanceFromTheGoalCentre)
{
  start();
  struct Case
  {
    bool closest;
    double distance; // m, ball from the own goal centre
    int decision;
  };
  // Both limits are exclusive: a goalie that is not closest clears at 1.9 m but not at 2.0 m, one
  // that is closest clears at 4.9 m but not at 5.0 m. The 0.0 row puts the ball on the goal centre
  // itself, where the direction to it is undefined.
  const Case cases[] = {
    {false, 1.9, 3}, {false, 2.0, 1}, {true, 4.9, 3}, {true, 5.0, 1}, {true, 2.0, 3}, {false, 0.0, 3},
  };
  for(const Case& c : cases)
  {
    harness->fed<PlayerRole>().closestToBall = c.closest;
    setBall(*harness, -15.0 + c.distance, 0.0);
    const std::string line = cycle();
    EXPECT_EQ(output().decision, c.decision) << c.closest << " " << c.distance;
    EXPECT_EQ(line, c.decision == 3 ? "closest player" : "positioning") << c.closest << " " << c.distance;
    EXPECT_EQ(request().skill, c.decision == 3 ? SkillRequest::kick3 : SkillRequest::moveToPos);
  }
}

TEST_F(GoalieTest, ClearingKicksAtTheOpponentGoalHalvingTheToleranceNearTheGoal)
{
  start();
  harness->fed<PlayerRole>().closestToBall = true;
  // Exactly on the limit the tolerance is still halved, unlike the clear test, where 2.0 m already
  // counts as outside. Being closest to the ball is what makes the goalie clear here.
  setBall(*harness, -13.0, 0.0); // 2.0 m
  cycle();
  EXPECT_TRUE(output().active);
  EXPECT_EQ(request().kickTarget, Pose2D(0.0, 15.0, 0.0));
  EXPECT_EQ(request().angleTolerance, pi / 8.0);
  EXPECT_EQ(request().kickMotion, MotionId::MOTION_COUNT);
  EXPECT_FALSE(request().kickMoveToOverride);

  setBall(*harness, -12.5, 0.0); // 2.5 m
  cycle();
  EXPECT_EQ(request().angleTolerance, pi / 4.0);
}

TEST_F(GoalieTest, PositionsAThirdOfTheWayOutAtMostThreeMetresInStepsOfAtMostOneAndAHalf)
{
  start();
  harness->fed<PlayerRole>().closestToBall = true;

  // Ball 12 m straight out: 0.33 * 12 exceeds 3 m.
  setRobot(*harness, -12.5, 0.0);
  // The spot is (-12, 0), only 0.5 m from the robot, so the 1.5 m step limit does not shorten the
  // walk and the 3 m cap is tested alone.
  setBall(*harness, -3.0, 0.0);
  EXPECT_EQ(cycle(), "positioning");
  EXPECT_EQ(output().decision, 1);
  // Bound once and read again after the later cycles, so the checks below rely on the harness
  // updating the same output object in place.
  const MoveToRequest& moveTo = request().moveToRequest;
  EXPECT_TRUE(moveTo.active);
  EXPECT_NEAR(moveTo.target.translation.x, -12.0, 1e-9);
  EXPECT_NEAR(moveTo.target.translation.y, 0.0, 1e-9);
  EXPECT_EQ(moveTo.target.rotation, 0.0);
  EXPECT_EQ(moveTo.tolerance, 0.2f);
  EXPECT_TRUE(moveTo.avoidObstacles);
  EXPECT_EQ(moveTo.ballObstacleRadius, -1.f);

  // Ball 6 m out at an angle: a third of the way, facing the ball.
  setBall(*harness, -15.0 + 6.0 * std::cos(0.5), 6.0 * std::sin(0.5));
  setRobot(*harness, -14.0, 1.0);
  cycle();
  // The expected distance, about 1.98 m, is rounded to float like the angle below. The robot
  // stands about 0.74 m from the resulting spot, again within one step.
  const double r = static_cast<double>(static_cast<float>(0.33f * 6.0));
  EXPECT_NEAR(moveTo.target.translation.x, -15.0 + r * std::cos(0.5), 1e-6);
  EXPECT_NEAR(moveTo.target.translation.y, r * std::sin(0.5), 1e-6);
  // Compared exactly: rounding to float absorbs the tiny double errors from adding the 15 m goal
  // offset and taking it away again.
  EXPECT_EQ(moveTo.target.rotation, static_cast<double>(static_cast<float>(std::atan2(6.0 * std::sin(0.5), 6.0 * std::cos(0.5)))));

  // The robot 4 m from its position: the walk target is 1.5 m from the robot.
  setBall(*harness, -3.0, 0.0);
  // The spot is again (-12, 0), so the walk from x = -8 is cut to -8 - 1.5 = -9.5. The heading of
  // 1.0 would show up in the target if the robot's own rotation were used.
  setRobot(*harness, -8.0, 0.0, 1.0);
  cycle();
  EXPECT_NEAR(moveTo.target.translation.x, -9.5, 1e-9);
  EXPECT_NEAR(moveTo.target.translation.y, 0.0, 1e-9);
  EXPECT_EQ(moveTo.target.rotation, 0.0) << "facing the ball from the goal, not the robot's heading";
}

TEST_F(GoalieTest, PenaltyModeClearsOnlyInThePenaltyAreaAndStaysInside)
{
  start("penaltymode=1\n");
  harness->fed<PlayerRole>().closestToBall = true;

  // Just outside the area (its front line is at x = -13.2): positioning.
  setBall(*harness, -13.1, 0.0);
  EXPECT_EQ(cycle(), "positioning");
  // Stops the test if the key did not arrive, since the later checks would then run in normal
  // mode.
  ASSERT_TRUE(harness->module<Goalie>()->penaltyMode);
  // The ball is 1.9 m from the goal centre, near enough to clear in normal mode. The expected x is
  // -13.2 - 0.3 = -13.5, not the -14.37 that a third of the way would give.
  EXPECT_NEAR(request().moveToRequest.target.translation.x, static_cast<double>(1.8f - 15.f) - 0.3, 1e-9);

  // Inside: clearing, whatever the distance keys say.
  setBall(*harness, -13.3, 2.9);
  EXPECT_EQ(cycle(), "closest player");

  // Far out to the side: the spot is held 0.3 m inside the side line of the area.
  setRobot(*harness, -14.0, 2.0);
  // From (-14, 2) the expected spot is less than 1.5 m away, so the step limit cannot hide the
  // clamp at the side line.
  setBall(*harness, -13.0, 8.0);
  EXPECT_EQ(cycle(), "positioning");
  EXPECT_NEAR(request().moveToRequest.target.translation.y, 2.7, 1e-9);
  EXPECT_LT(request().moveToRequest.target.translation.x, -13.5);
}

TEST_F(GoalieTest, ConfigurationFileListsOnlyTheKeysUsed)
{
  struct Case
  {
    const char* what;
    bool closest;
    double ballX;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  // The rows follow which keys a decision needs. At 12 m a closest goalie is judged by
  // maxGotoBallDistance and any other by alwaysGotoBallDistance alone; at 1 m the latter passes,
  // so both are read. Clearing then adds the tolerance key, positioning the two movement keys.
  const Case cases[] = {
    {"closest, positioning", true, -3.0,
     {"penaltymode", "maxGotoBallDistance", "maxDistanceToGoal", "maxWalkTargetDistance"},
     {"alwaysGotoBallDistance", "halfToleranceDistance"}},
    {"not closest, far ball", false, -3.0,
     {"penaltymode", "alwaysGotoBallDistance", "maxDistanceToGoal", "maxWalkTargetDistance"},
     {"maxGotoBallDistance", "halfToleranceDistance"}},
    {"not closest, clearing", false, -14.0,
     {"penaltymode", "alwaysGotoBallDistance", "maxGotoBallDistance", "halfToleranceDistance"},
     {"maxDistanceToGoal", "maxWalkTargetDistance"}},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A new harness for each row, so that keys read in an earlier row cannot appear in this row's
    // file.
    start();
    harness->fed<PlayerRole>().closestToBall = c.closest;
    setBall(*harness, c.ballX, 0.0);
    cycle();
    // Stopped before reading, so the file is examined after the run has ended.
    harness->stop();
    const std::string file = harness->readFile("config/Goalie.cfg");
    for(const char* key : c.present)
      EXPECT_NE(file.find(std::string(key) + "="), std::string::npos) << key << "\n" << file;
    // Searched without the "=", so the name may not appear in the file in any form.
    for(const char* key : c.absent)
      EXPECT_EQ(file.find(key), std::string::npos) << key << "\n" << file;
  }
}
