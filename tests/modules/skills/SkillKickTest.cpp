#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SkillInputs.h"
#include "math/Common.h"
#include "modules/skills/SkillKick.h"

using skillstest::SkillHarness;
using testsupport::ModuleHarness;

namespace
{
KickParameters record(double angle, const Vector2<>& foot, bool kickWithLeft = true)
{
  KickParameters p;
  p.kickWithLeft = kickWithLeft;
  p.angle = angle;
  p.foot = foot;
  p.footDistMax = 0.08;
  p.approachSpeed = 1.0;
  p.dist = 0.05;
  p.distAngleStart = pi / 8.0;
  p.distAngleFactor = 0.15;
  p.distMax = 0.3;
  p.waitBeforeKick = 0.0;
  return p;
}

// Single support on the right foot, on the left foot, and both feet loaded,
// with the forces the simulated robot's feet measure (it weighs about 45 N).
const std::pair<Vector3<>, Vector3<>> rightSupport{Vector3<>(0, 0, 3), Vector3<>(0, 0, 44)};
const std::pair<Vector3<>, Vector3<>> leftSupport{Vector3<>(0, 0, 44), Vector3<>(0, 0, 3)};
const std::pair<Vector3<>, Vector3<>> doubleSupport{Vector3<>(0, 0, 23), Vector3<>(0, 0, 22)};

class SkillKickTest : public testing::Test
{
protected:
  void SetUp() override
  {
    in.forceData.updatedLeft = in.forceData.updatedRight = true;
    setForces(doubleSupport);
    in.ballPercept.updated = true;
    in.skillRequest.kickTarget = Pose2D(0.0, 10.0, 0.0);
    in.skillRequest.angleTolerance = 0.3;
  }

  void start(bool withMotionSelection = false)
  {
    harness.reset(); // the previous harness stops before the next one starts
    harness = std::make_unique<SkillHarness>(in, "SkillKick SkillKickOutput");
    harness->feed<SkillRequest, FrameInfo, BallPercept, BallPos, LocalBallPos, RobotPose, ForceData,
                  SkillKickParameters>();
    if(withMotionSelection)
      harness->feed<MotionSelection>();
    ASSERT_TRUE(harness->init());
  }

  void setForces(const std::pair<Vector3<>, Vector3<>>& forces)
  {
    in.forceData.vectorLeft = forces.first;
    in.forceData.vectorRight = forces.second;
  }

  /** Runs one cycle, 10 ms after the previous one, and returns what the module printed. */
  std::string cycle()
  {
    in.frameInfo.timeMs += 10;
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  /** Cycles with the ball seen until the visibility allows a kick (and the start delays have passed). */
  void seeBall(int cycles = 30)
  {
    for(int i = 0; i < cycles; ++i)
      cycle();
  }

  SkillKick& module() const { return *harness->module<SkillKick>(); }
  const SkillKickOutput& output() const { return *harness->get<SkillKickOutput>(); }

  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};
} // namespace

TEST_F(SkillKickTest, ChoiceWithHysteresis)
{
  in.setBall(0.2, 0.0);
  struct Case
  {
    const char* what;
    std::vector<std::pair<int, KickParameters>> kicks;
    int expected;
  };
  const Vector2<> foot(0.09, 0.07); // 0.130 m from the ball
  const Vector2<> closer(0.12, 0.02); // 0.082 m: 0.048 m closer
  const Vector2<> slightly(0.10, 0.06); // 0.117 m: only 0.013 m closer
  const Case cases[] = {
    {"the first kick with a record is taken", {{2, record(0.5, foot)}, {3, record(0.45, foot)}}, 2},
    {"a direction error more than 0.2 rad smaller wins", {{2, record(0.5, foot)}, {4, record(0.29, foot)}}, 4},
    {"0.2 rad smaller is not enough", {{2, record(0.5, foot)}, {4, record(0.31, foot)}}, 2},
    {"a similar direction with the foot more than 0.02 m closer wins",
     {{2, record(0.5, foot)}, {3, record(0.4, closer)}}, 3},
    {"a similar direction with the foot slightly closer does not",
     {{2, record(0.5, foot)}, {3, record(0.4, slightly)}}, 2},
    {"kicks without a record are skipped", {{5, record(0.5, foot)}}, 5},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    in.skillKickParameters.kicks.clear();
    for(const auto& [kick, parameters] : c.kicks)
      in.skillKickParameters.kicks[kick] = parameters;
    in.skillRequest.skill = SkillRequest::kick3;
    start();
    cycle();
    EXPECT_EQ(module().chosenKick(), c.expected);
    EXPECT_TRUE(output().active);
    EXPECT_TRUE(output().moveToRequest.active) << "approaching";
  }
}

TEST_F(SkillKickTest, TheChoiceIsKeptUntilAnotherKickIsClearlyBetter)
{
  in.setBall(0.2, 0.0);
  // The same foot point, so only the directions differ.
  in.skillKickParameters.kicks = {{2, record(0.3, Vector2<>(0.09, 0.0))},
                                  {3, record(-0.3, Vector2<>(0.09, 0.0))}};
  in.skillRequest.skill = SkillRequest::kick3;
  start();
  cycle();
  EXPECT_EQ(module().chosenKick(), 2); // both 0.3 rad off
  in.robotPose.pose.rotation = 0.05; // kick 3 is now 0.25 rad off, kick 2 0.35
  cycle();
  EXPECT_EQ(module().chosenKick(), 2);
  in.robotPose.pose.rotation = 0.15; // 0.15 against 0.45
  cycle();
  EXPECT_EQ(module().chosenKick(), 3);
  in.robotPose.pose.rotation = 0.0; // back to equal: no switch back
  cycle();
  EXPECT_EQ(module().chosenKick(), 3);
  in.skillRequest.skill = SkillRequest::kick4; // a new kind: chosen afresh
  cycle();
  EXPECT_EQ(module().chosenKick(), MotionId::MOTION_COUNT);
}

TEST_F(SkillKickTest, TheKickStartsInTheCycleAfterSingleSupportOnTheOtherFoot)
{
  struct Step
  {
    std::pair<Vector3<>, Vector3<>> forces;
    bool ballAtFoot;
  };
  struct Case
  {
    const char* what;
    bool kickWithLeft;
    std::vector<Step> steps; // the kick is expected in the last step or not at all
    bool kicks;
  };
  const Case cases[] = {
    {"left kick one cycle after right support", true, {{rightSupport, true}, {doubleSupport, true}}, true},
    {"left kick during right support", true, {{rightSupport, true}, {rightSupport, true}}, false},
    {"left kick two cycles after right support", true,
     {{rightSupport, true}, {doubleSupport, false}, {doubleSupport, true}}, false},
    {"left kick one cycle after left support", true, {{leftSupport, true}, {doubleSupport, true}}, false},
    {"right kick one cycle after left support", false, {{leftSupport, true}, {doubleSupport, true}}, true},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    in = skillstest::Inputs();
    SetUp();
    in.setBall(0.19, 0.07);
    in.skillKickParameters.kicks = {{2, record(0.0, Vector2<>(0.19, 0.07), c.kickWithLeft)}};
    in.skillRequest.skill = SkillRequest::kick3;
    start();
    seeBall();
    ASSERT_FALSE(module().isKickStarted()) << "double support only: no stance phase yet";
    for(std::size_t i = 0; i < c.steps.size(); ++i)
    {
      setForces(c.steps[i].forces);
      in.setBall(c.steps[i].ballAtFoot ? 0.19 : 0.5, 0.07);
      cycle();
      if(i + 1 < c.steps.size())
      {
        ASSERT_NE(output().motionRequest.motion, MotionId::KICK_2) << "too early, cycle " << i;
      }
    }
    EXPECT_EQ(output().motionRequest.motion == MotionId::KICK_2, c.kicks);
    if(c.kicks)
    {
      EXPECT_FALSE(output().moveToRequest.active);
      EXPECT_EQ(output().motionRequest.kickSpeed, 100.0);
      EXPECT_EQ(module().ballVisibility(), 0.0);
      EXPECT_EQ(module().lastIssuedKick(), MotionId::KICK_2);
    }
  }
}

TEST_F(SkillKickTest, AfterASpeedKickItStandsHalfASecondWhateverTheSkill)
{
  in.setBall(0.19, 0.07);
  in.skillKickParameters.kicks = {{2, record(0.0, Vector2<>(0.19, 0.07))}};
  in.skillRequest.skill = SkillRequest::kick3;
  in.skillRequest.kickSpeed = 42.0;
  start();
  seeBall();
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  ASSERT_EQ(output().motionRequest.motion, MotionId::KICK_2);
  EXPECT_EQ(output().motionRequest.kickSpeed, 42.0);
  const int kickTime = in.frameInfo.timeMs;

  in.skillRequest.skill = SkillRequest::moveToPos;
  while(in.frameInfo.timeMs + 10 - kickTime < 500)
  {
    cycle();
    ASSERT_TRUE(output().active);
    ASSERT_EQ(output().motionRequest.motion, MotionId::STAND);
    ASSERT_FALSE(output().moveToRequest.active);
  }
  cycle();
  EXPECT_FALSE(output().active) << "500 ms later the skill id counts again";
}

TEST_F(SkillKickTest, WaitBeforeKickStandsFirst)
{
  in.setBall(0.19, 0.07);
  KickParameters p = record(0.0, Vector2<>(0.19, 0.07));
  p.waitBeforeKick = 0.05; // s
  in.skillKickParameters.kicks = {{11, p}};
  in.skillRequest.skill = SkillRequest::kick4;
  start();
  seeBall();
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  ASSERT_TRUE(module().isKickStarted());
  for(int i = 0; i < 5; ++i) // 50 ms in 10 ms cycles
  {
    EXPECT_EQ(output().motionRequest.motion, MotionId::STAND) << i;
    EXPECT_FALSE(output().moveToRequest.active);
    cycle();
  }
  EXPECT_EQ(output().motionRequest.motion, MotionId::KICK_LEFT);
  cycle();
  EXPECT_NE(output().motionRequest.motion, MotionId::STAND) << "no stand phase after a special-action kick";
  EXPECT_TRUE(output().moveToRequest.active) << "approaching again";
}

TEST_F(SkillKickTest, AStartedKickIsIssuedWithTheFootItsStartTestPassedFor)
{
  in.setBall(0.19, 0.07);
  KickParameters left = record(0.25, Vector2<>(0.19, 0.07), true);
  KickParameters right = record(-0.25, Vector2<>(0.19, 0.07), false);
  left.waitBeforeKick = right.waitBeforeKick = 0.05; // s
  in.skillKickParameters.kicks = {{2, left}, {3, right}};
  in.skillRequest.skill = SkillRequest::kick3;
  start();
  seeBall();
  ASSERT_EQ(module().chosenKick(), 2);
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  ASSERT_TRUE(module().isKickStarted());

  // While it stands, the right foot's kick becomes clearly the better one.
  in.robotPose.pose.rotation = 0.25;
  int issued = MotionId::MOTION_COUNT;
  for(int i = 0; i < 10 && issued == MotionId::MOTION_COUNT; ++i)
  {
    cycle();
    if(output().motionRequest.motion != MotionId::STAND)
      issued = output().motionRequest.motion;
  }
  EXPECT_EQ(issued, MotionId::KICK_2);
  for(int i = 0; i < 60; ++i) // past the stand after a kick of this kind
    cycle();
  EXPECT_EQ(module().chosenKick(), 3) << "after the kick the choice follows the robot again";
}

TEST_F(SkillKickTest, StartNeedsVisibilityAndTimeSinceTheLastKick)
{
  in.setBall(0.19, 0.07);
  in.skillKickParameters.kicks = {{2, record(0.0, Vector2<>(0.19, 0.07))}};
  in.skillRequest.skill = SkillRequest::kick3;
  start(true);
  seeBall(5); // visibility 0.096 < 0.2
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  EXPECT_FALSE(module().isKickStarted());

  // Motion control still selecting the kick motion blocks a new start, also
  // once the stand after the kick and the delay between starts are over.
  seeBall(30);
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  ASSERT_EQ(output().motionRequest.motion, MotionId::KICK_2);
  const int kickTime = in.frameInfo.timeMs;
  in.motionSelection.target = MotionId::KICK_2;
  while(in.frameInfo.timeMs - kickTime < 600)
    cycle();
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  EXPECT_FALSE(module().isKickStarted());
  EXPECT_EQ(module().lastKickActiveTime(), in.frameInfo.timeMs);
}

TEST_F(SkillKickTest, ApproachPose)
{
  // Ball 1 m ahead, target beyond it, a kick straight ahead with the foot at (0.15, 0.05).
  in.setBall(1.0, 0.0);
  in.skillKickParameters.kicks = {{2, record(0.0, Vector2<>(0.15, 0.05))}};
  in.skillRequest.skill = SkillRequest::kick3;
  in.skillRequest.angleTolerance = 0.0;
  start();
  cycle();
  const MoveToRequest& r = output().moveToRequest;
  ASSERT_TRUE(r.active);
  // The foot's lateral point (0, 0.05) lies 0.05 m off the line: no back-off beyond dist.
  EXPECT_NEAR(r.target.translation.x, 1.0 - 0.05 - 0.15, 1e-6);
  EXPECT_NEAR(r.target.translation.y, -0.05, 1e-6);
  EXPECT_EQ(r.target.rotation, 0.0);
  EXPECT_EQ(r.tolerance, 0.f);
  EXPECT_TRUE(r.avoidObstacles) << "ball farther than 0.5 m";
  EXPECT_EQ(r.ballObstacleRadius, -1.f);

  // A kick 0.2 rad to the left of the heading: the robot turns right by 0.2 rad.
  in.skillKickParameters.kicks = {{2, record(0.2, Vector2<>(0.15, 0.0))}};
  start();
  cycle();
  EXPECT_NEAR(output().moveToRequest.target.rotation, -0.2, 1e-6);
  in.skillRequest.angleTolerance = 0.25; // within the tolerance the heading is kept
  cycle();
  EXPECT_EQ(output().moveToRequest.target.rotation, 0.0);

  // approachSpeed scales the way from the robot to the approach point.
  KickParameters half = record(0.0, Vector2<>(0.15, 0.0));
  half.approachSpeed = 0.5;
  in.skillKickParameters.kicks = {{2, half}};
  start();
  cycle();
  EXPECT_NEAR(output().moveToRequest.target.translation.x, (1.0 - 0.05 - 0.15) * 0.5, 1e-6);
}

TEST_F(SkillKickTest, AKeptHeadingLeadsToAPoseTheKickStartsFrom)
{
  // The target straight ahead of the ball, the robot turned 1 rad away from it
  // but within the tolerance of 1.1 rad (as near the goal line), so it keeps
  // its heading. The robot walks to each approach pose it is given (as the
  // move-to-pose skill does); at the pose it settles in, the ball must lie
  // within the foot's reach, or the robot would stand beside the ball for
  // good. The record is one of the shipped kind: 0.5 cm back-off, 1.5 cm reach.
  // Measured against the target's direction instead of the kick's own, the
  // settled pose left the ball 5.9 cm from the foot point.
  KickParameters right = record(0.0, Vector2<>(0.15, -0.05), false);
  right.dist = 0.005;
  right.footDistMax = 0.015;
  in.skillKickParameters.kicks = {{2, right}};
  in.skillRequest.skill = SkillRequest::kick3;
  in.skillRequest.angleTolerance = 1.1;
  in.robotPose.pose = Pose2D(1.0, 0.0, 0.0);
  in.setBall(1.0, 0.0);
  start();
  for(int i = 0; i < 5; ++i)
  {
    cycle();
    ASSERT_TRUE(output().moveToRequest.active);
    in.robotPose.pose = output().moveToRequest.target;
    in.setBall(1.0, 0.0);
  }
  EXPECT_NEAR(in.robotPose.pose.rotation, 1.0, 1e-6) << "the heading is kept";
  const Vector2<> footToBall = in.ballPos.relativePos - right.foot;
  EXPECT_LE(footToBall.abs(), right.footDistMax) << footToBall.x << ", " << footToBall.y;

  seeBall();
  setForces(leftSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  EXPECT_EQ(output().motionRequest.motion, MotionId::KICK_2);
}

TEST_F(SkillKickTest, MoveToOverrideWithoutAMatchingKickWalksToTheGivenTarget)
{
  in.setBall(1.0, 0.0);
  in.skillKickParameters.kicks = {{11, record(0.0, Vector2<>(0.15, 0.0))},
                                  {10, record(0.0, Vector2<>(0.15, -0.1))}};
  SkillRequest& request = in.skillRequest;
  request.skill = SkillRequest::kick4;
  request.kickMoveToOverride = true;
  request.moveToRequest.target = Pose2D(0.5, -3.0, 2.0);
  request.moveToRequest.tolerance = 0.7f;
  request.moveToRequest.avoidObstacles = false;
  request.moveToRequest.ballObstacleRadius = 0.4f;
  start();
  cycle();
  EXPECT_EQ(module().chosenKick(), MotionId::MOTION_COUNT);
  const MoveToRequest& r = output().moveToRequest;
  EXPECT_EQ(r.target, Pose2D(0.5, -3.0, 2.0));
  EXPECT_EQ(r.tolerance, 0.7f);
  EXPECT_FALSE(r.avoidObstacles);
  EXPECT_EQ(r.ballObstacleRadius, 0.4f);

  // A target within 0.03 m of kick 10's approach point selects that kick.
  request.moveToRequest.target = Pose2D(0.0, 1.0 - 0.05 - 0.15 + 0.02, 0.1);
  cycle();
  EXPECT_EQ(module().chosenKick(), MotionId::KICK_RIGHT);
}

TEST_F(SkillKickTest, AKickWithoutParametersIsNotUsedAndReportedOnce)
{
  in.setBall(0.19, 0.07);
  in.skillKickParameters.kicks = {{2, record(0.0, Vector2<>(0.19, 0.07))}};
  SkillRequest& request = in.skillRequest;
  request.skill = SkillRequest::kick4; // kicks 11 and 10: no records
  start();
  seeBall(2);
  std::string printed = cycle();
  printed += cycle();
  EXPECT_EQ(module().chosenKick(), MotionId::MOTION_COUNT);
  EXPECT_TRUE(output().active);
  EXPECT_FALSE(output().moveToRequest.active);
  EXPECT_EQ(output().motionRequest.motion, MotionId::STAND) << "nothing to approach";
  EXPECT_EQ(printed, ""); // already reported in the first cycles
  request.skill = SkillRequest::kick5;
  printed = cycle() + cycle();
  EXPECT_EQ(printed, "SkillKick: no kick of skill 5 has kick parameters; the robot does not kick\n");

  // An explicit kick motion without a record gives no kick, even when everything else is right.
  request.skill = SkillRequest::kick3;
  seeBall(30);
  request.kickMotion = MotionId::KICK_7;
  setForces(rightSupport);
  printed = cycle();
  setForces(doubleSupport);
  printed += cycle();
  EXPECT_EQ(printed, "SkillKick: kick 7 has no kick parameters and is not used\n");
  EXPECT_EQ(module().chosenKick(), MotionId::MOTION_COUNT);
  EXPECT_NE(output().motionRequest.motion, MotionId::KICK_7);
  EXPECT_EQ(output().motionRequest.motion, MotionId::STAND);

  // A motion id that is no kick at all is refused the same way.
  request.kickMotion = MotionId::SPECIAL_ACTION;
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  EXPECT_NE(output().motionRequest.motion, MotionId::SPECIAL_ACTION);

  // The explicit kick with a record is issued.
  request.kickMotion = MotionId::KICK_2;
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  EXPECT_EQ(output().motionRequest.motion, MotionId::KICK_2);
}

TEST_F(SkillKickTest, AbortWhenTeamBallAndPerceptDisagree)
{
  in.setBall(0.19, 0.07);
  KickParameters p = record(0.0, Vector2<>(0.19, 0.07));
  p.waitBeforeKick = 1.0;
  in.skillKickParameters.kicks = {{2, p}};
  in.skillRequest.skill = SkillRequest::kick3;
  start();
  harness->writeFile("config/SkillKick.cfg", "abortPerceptDist=0.5\n");
  seeBall();
  setForces(rightSupport);
  cycle();
  setForces(doubleSupport);
  cycle();
  ASSERT_TRUE(module().isKickStarted());
  in.ballPercept.pos = Vector3<>(1.0, 0.0, 0.0); // 0.8 m from the team ball
  cycle();
  EXPECT_FALSE(module().isKickStarted());
  EXPECT_TRUE(output().moveToRequest.active) << "approaching again";
}

TEST_F(SkillKickTest, WithSkillNoneOnlyTheStandTimeIsConfigured)
{
  in.skillRequest.skill = SkillRequest::none;
  start();
  seeBall(5);
  EXPECT_FALSE(output().active);
  harness->stop();
  EXPECT_EQ(harness->readFile("config/SkillKick.cfg"), "msWaitAfterKick=500\n");
}
