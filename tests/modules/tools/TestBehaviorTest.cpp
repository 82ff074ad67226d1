/*
 * Runs the waypoint walker in a harness, with the robot pose, fall state and player number fed by
 * hand, and checks which waypoint it heads for and what it requests. Each test picks a course
 * through configuration keys, moves the robot between cycles and then reads the waypoint table,
 * the current index and the skill request. Waypoint headings are in degrees while poses and
 * requests are in radians, so the tests convert wherever the two meet. A new pose or key takes
 * effect in the next cycle, which is why a cycle follows each change.
 */
#include "ToolsFeeds.h"

#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/TestBehavior.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/DebugRegistry.h"
#include "math/Common.h"

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
class TestBehaviorTest : public ::testing::Test
{
protected:
  void start(const std::string& keys)
  {
    // The order matters: the harness supplies the directory for the file, and the keys must be in
    // the file before init. A failed assertion here returns from this helper only, not from the
    // calling test.
    makeHarness({"TestBehavior SkillRequest", "TestBehavior BeamRequest"});
    harness->writeFile("config/TestBehavior.cfg", keys);
    ASSERT_TRUE(harness->init());
  }

  void makeHarness(const std::vector<std::string>& lines)
  {
    harness = std::make_unique<ModuleHarness>(processConfig(lines));
    feed<FrameInfo, Gamestate, FieldDimensions, PlayerInfo, Groundtruth, FallState, RobotPose,
         BallPos>(*harness, fillDefaults);
  }

  /** Changes a key of the running module, as a debug client would. */
  static void setKey(const char* key, const char* value)
  {
    DebugModifyEntry* entry = registerDebugModify((std::string("config:TestBehavior:") + key).c_str());
    DebugLock lock;
    // Values are given as text, as in the configuration file. The entry is addressed by its
    // registered name and not through the harness, so a test that sets a key has to put the mode
    // back to 0 when it is done.
    entry->setValue = value;
    entry->setMode = 2;
  }

  TestBehavior& behavior() { return *harness->module<TestBehavior>(); }
  SkillRequest& request() { return *harness->get<SkillRequest>(); }

  /** Puts the robot on waypoint i of the current table (heading converted to rad). */
  void standOn(int i)
  {
    const Pose2D& w = behavior().getWaypoint(i);
    harness->fed<RobotPose>().pose = Pose2D(w.rotation * pi / 180.0, w.translation);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(TestBehaviorTest, SquareCourseAdvancesOnlyWhenCloseAndAligned)
{
  start("");
  harness->runCycles(1);
  EXPECT_EQ(behavior().getWaypointCount(), 11);
  // Waypoint 0 is (0 deg, -4, 0).
  struct Case
  {
    double dx;      // m off the waypoint
    double heading; // rad
    bool advances;
  };
  // The limits are a distance below 0.2 m and a heading error of about 0.3 rad, taken after
  // wrapping. Three of the five rows advance, so the index ends three further on than before the
  // first row.
  const Case cases[] = {
    {0.2, 0.0, false},          // exactly 0.2 m is not close enough
    {0.199, 0.3, true},         // just inside both limits
    {0.0, 0.31, false},
    {0.0, 6.0, true},           // 6.0 rad is 6.0 - 2 pi (about -0.283)
    {0.0, -0.3, true},
  };
  for(const Case& c : cases)
  {
    // From the second row on, the robot is 100 m away during this cycle, so the index read next
    // can't move before the case itself is set up.
    harness->runCycles(1); // settle on the current index
    const int before = behavior().getCurrentIndex();
    const Pose2D& w = behavior().getWaypoint(before);
    // The offset is along the field's x axis whatever the waypoint's heading is, so the distance
    // to the waypoint is exactly dx.
    harness->fed<RobotPose>().pose =
      Pose2D(w.rotation * pi / 180.0 + c.heading, w.translation.x + c.dx, w.translation.y);
    harness->runCycles(1);
    EXPECT_EQ(behavior().getCurrentIndex(), c.advances ? before + 1 : before) << c.dx << " " << c.heading;
    harness->fed<RobotPose>().pose = Pose2D(0.0, 100.0, 100.0);
  }

  // The request walks to the current waypoint, heading in rad.
  EXPECT_EQ(request().skill, SkillRequest::moveToPos);
  const Pose2D& w = behavior().getWaypoint(behavior().getCurrentIndex());
  EXPECT_TRUE(request().moveToRequest.active);
  EXPECT_NEAR(request().moveToRequest.target.rotation, w.rotation * pi / 180.0, 1e-12);
  EXPECT_EQ(request().moveToRequest.target.translation, w.translation);
  EXPECT_FLOAT_EQ(request().moveToRequest.tolerance, 0.1f);
  EXPECT_TRUE(request().moveToRequest.avoidObstacles);
  EXPECT_FLOAT_EQ(request().moveToRequest.ballObstacleRadius, -1.f);
  EXPECT_FALSE(harness->get<BeamRequest>()->active);
}

TEST_F(TestBehaviorTest, TheCourseIsAnEndlessLoop)
{
  start("square=0\nlines=1\n");
  harness->runCycles(1);
  // With five waypoints, five arrivals take the index through 1, 2, 3 and 4 and then back to 0
  // instead of past the end.
  for(int i = 0; i < 5; ++i)
  {
    standOn(behavior().getCurrentIndex());
    harness->runCycles(1);
  }
  EXPECT_EQ(behavior().getCurrentIndex(), 0);
}

TEST_F(TestBehaviorTest, LinesDependOnThePlayerNumberAndGoalToGoalOnTheField)
{
  start("square=0\nlines=1\n");
  harness->fed<PlayerInfo>().unum = 3;
  harness->runCycles(1);
  EXPECT_EQ(behavior().getWaypointCount(), 5);
  EXPECT_EQ(behavior().getWaypoint(4), Pose2D(180, -7, 2));
  // The player number is changed without a new init: the table is filled again in the next cycle,
  // so entry 0 already belongs to player 5.
  harness->fed<PlayerInfo>().unum = 5;
  harness->runCycles(1);
  EXPECT_EQ(behavior().getWaypoint(0), Pose2D(0, -7, 0));

  // The old harness must be gone before start() builds the next one. Plain assignment would
  // construct the new harness while the old one still exists.
  harness.reset();
  start("square=0\ngoalToGoal=1\n");
  harness->fed<PlayerInfo>().unum = 5; // the same player
  setFieldLength(*harness, 30.f);
  harness->runCycles(1);
  EXPECT_EQ(behavior().getWaypointCount(), 8);
  // No penalty-area depth from the stand-in: a = -15, b = 15.
  EXPECT_EQ(behavior().getWaypoint(0), Pose2D(180, -15, 0));
  EXPECT_EQ(behavior().getWaypoint(5), Pose2D(180, 15, 0));
}

TEST_F(TestBehaviorTest, ComplexCourseIsWrittenForPlottingAndSurvivesASwitchOfCourse)
{
  // Fixed /tmp name: a link planted there must not be followed.
  const std::string target = "/tmp/veltrunes-waypoints-victim-" + std::to_string(getpid());
  ::unlink(TestBehavior::waypointFile);
  // The temporary stream closes at the end of this statement, so the line is in the file before
  // the module runs.
  std::ofstream(target) << "keep\n";
  ASSERT_EQ(::symlink(target.c_str(), TestBehavior::waypointFile), 0);
  start("square=0\ncomplex=1\n");
  harness->runCycles(1);
  EXPECT_EQ(fileLines(target), std::vector<std::string>{"keep"});
  ::unlink(TestBehavior::waypointFile);
  ::unlink(target.c_str());

  // With the link removed, the next cycle writes the file after all, so the earlier refusal
  // doesn't end the attempts.
  harness->runCycles(1);
  const std::vector<std::string> file = fileLines(TestBehavior::waypointFile);
  ASSERT_EQ(file.size(), 22u);
  // After heading, x and y comes a step of 0.1 along the heading: for -270 degrees the cosine is a
  // tiny negative number and the sine is 1, which prints as -0.000000 and 0.100000.
  EXPECT_EQ(file[0], "-270.000000 -2.550000 -1.600000  -0.000000 0.100000");
  EXPECT_EQ(behavior().getWaypoint(15).rotation, -180.0);
  EXPECT_NEAR(behavior().getWaypoint(15).translation.x, -0.3, 1e-12);
  EXPECT_NEAR(behavior().getWaypoint(15).translation.y, 0.4, 1e-12);

  // Walk to entry 10, then switch to the five lines: the old entries 5..21
  // stay, the robot walks to old entry 10 and then starts at 0.
  for(int i = 0; i < 10; ++i)
  {
    standOn(behavior().getCurrentIndex());
    harness->runCycles(1);
  }
  ASSERT_EQ(behavior().getCurrentIndex(), 10);
  // Copied by value, because the comparison below must not follow later changes to the table.
  const Pose2D oldTen = behavior().getWaypoint(10);
  // The complex key stays on, yet the count drops to 5, so the lines course takes precedence over
  // it.
  setKey("lines", "true");
  harness->runCycles(1);
  EXPECT_EQ(behavior().getWaypointCount(), 5);
  EXPECT_EQ(behavior().getWaypoint(10), oldTen);
  EXPECT_EQ(request().moveToRequest.target.translation, oldTen.translation);
  // Entry 10 lies beyond the new count of 5 but still holds the old pose, so the robot can arrive
  // there. The index after it would be 11, which is outside the new course, hence the restart at
  // 0.
  standOn(10);
  harness->runCycles(1);
  EXPECT_EQ(behavior().getCurrentIndex(), 0);
  harness->stop();
  // Takes back the change made by setKey once the module has stopped, so it doesn't reach into
  // later tests.
  registerDebugModify("config:TestBehavior:lines")->setMode = 0;
  ::unlink(TestBehavior::waypointFile);
}

TEST_F(TestBehaviorTest, AStandUpComesFirstAndNoCourseIsReported)
{
  start("");
  harness->runCycles(1);
  setFall(*harness, FallOrientation::fallenBackwards);
  harness->runCycles(1);
  // While the robot gets up there is no skill. The stand-up goes out through the motion request
  // inside the skill request.
  EXPECT_EQ(request().skill, SkillRequest::none);
  EXPECT_EQ(request().motionRequest.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(request().motionRequest.specialActionRequest, SpecialActionId::STAND_UP_BACK);
  setFall(*harness, FallOrientation::fallenForwards);
  harness->runCycles(1);
  EXPECT_EQ(request().motionRequest.specialActionRequest, SpecialActionId::STAND_UP_FRONT);
  // Lying on the side gets no stand-up here: the walk goes on.
  setFall(*harness, FallOrientation::fallenSideways);
  harness->runCycles(1);
  EXPECT_EQ(request().skill, SkillRequest::moveToPos);

  harness.reset();
  makeHarness({"TestBehavior SkillRequest"});
  setFall(*harness, FallOrientation::fallenSideways); // still lying
  // An empty configuration gives the 11 waypoints of the square, so that course is on by default
  // and must be switched off to leave none.
  harness->writeFile("config/TestBehavior.cfg", "square=0\n");
  harness->enableLog();
  // Init and the cycle both run inside the capture, so the message is caught whichever of them
  // prints it. The assertion leaves only the lambda.
  const std::string output = ModuleHarness::captureOutput([&] {
    ASSERT_TRUE(harness->init());
    harness->runCycles(1);
  });
  EXPECT_NE(output.find("No waypoints."), std::string::npos) << output;
  EXPECT_EQ(harness->module<TestBehavior>()->getWaypointCount(), 0);
  // The zero pose of entry 0 is the target.
  EXPECT_EQ(harness->get<SkillRequest>()->moveToRequest.target, Pose2D());
}
