/*
 * Checks how a requested field target becomes a walk request: when the module turns in place,
 * walks, goes backwards, brakes or waits for the engine to rest. SetUp names the fed inputs,
 * start() writes any configuration and initialises the module, and walkTo() then puts a target
 * into the shared record, runs one cycle and hands back the speeds. The module keeps its state
 * from cycle to cycle while the robot stays where the test puts it, so the order of walkTo() calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SkillInputs.h"
#include "math/Common.h"
#include "modules/skills/SkillMoveToPos.h"

using skillstest::SkillHarness;

namespace
{
class SkillMoveToPosTest : public testing::Test
{
protected:
  // Feeding is registered here and init is left to start(), because feed() has to come before init
  // and a test may still change the record or configuration in between.
  void SetUp() override
  {
    harness = std::make_unique<SkillHarness>(in, "SkillMoveToPos SkillMoveToPosOutput");
    harness->feed<RobotPose, ForceData, SafeWalkDirection, WalkingEngineOutput>();
  }

  void start(const std::string& configuration = "")
  {
    if(!configuration.empty())
      harness->writeFile("config/SkillMoveToPos.cfg", configuration);
    ASSERT_TRUE(harness->init());
  }

  /** Requests a walk to a field pose (m, rad) and runs a cycle; returns the walk speed (rad/s, mm/s). */
  const Pose2D& walkTo(double x, double y, double rotation = 0.0, bool avoidObstacles = false,
                       const Vector2<>& direction = Vector2<>())
  {
    SafeWalkDirection& request = in.safeWalkDirection;
    request.active = true;
    request.moveToRequest.active = true;
    request.moveToRequest.target = Pose2D(rotation, x, y);
    request.moveToRequest.avoidObstacles = avoidObstacles;
    request.direction = direction;
    harness->runCycles(1);
    EXPECT_TRUE(output().active);
    EXPECT_EQ(output().motionRequest.motion, MotionId::WALK);
    return output().motionRequest.walkRequest;
  }

  const SkillMoveToPosOutput& output() const { return *harness->get<SkillMoveToPosOutput>(); }
  SkillMoveToPos& module() const { return *harness->module<SkillMoveToPos>(); }

  // Declared before the harness and so destroyed after it: the setters the harness stores refer to
  // this record.
  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};
} // namespace

TEST_F(SkillMoveToPosTest, TargetOneMetreAheadIsWalkedToAtFullSpeed)
{
  start();
  const Pose2D walk = walkTo(1.0, 0.0);
  EXPECT_FLOAT_EQ(walk.translation.x, 1000.f);
  EXPECT_EQ(walk.translation.y, 0.0);
  EXPECT_EQ(walk.rotation, 0.0);
  EXPECT_TRUE(module().isWalking());
  EXPECT_TRUE(module().hasStopped()) << "the engine reports no speed";
}

TEST_F(SkillMoveToPosTest, SmallLateralSpeedsAreSentAsZero)
{
  start();
  EXPECT_EQ(walkTo(1.0, 0.004).translation.y, 0.0); // about 4 mm/s sideways
  // At 1000 mm/s towards (1, -0.006) the sideways share is about -6 mm/s, past the 5 mm/s limit
  // that zeroed the 4 mm/s above.
  const double y = walkTo(1.0, -0.006).translation.y;
  EXPECT_NEAR(y, -6.0, 0.01) << "above 5 mm/s it is kept";
  EXPECT_GT(walkTo(1.0, 0.004).translation.x, 999.0) << "forward speed never suppressed";
}

TEST_F(SkillMoveToPosTest, TargetsInRobotCoordinates)
{
  in.robotPose.pose = Pose2D(pi_2, 2.0, 1.0); // facing +y
  start();
  const Pose2D walk = walkTo(2.0, 3.0);                           // 2 m ahead of the robot
  EXPECT_NEAR(walk.translation.x, 1000.0, 1e-3);
  EXPECT_EQ(walk.translation.y, 0.0);
}

TEST_F(SkillMoveToPosTest, TargetBehindIsWalkedToBackwards)
{
  start();
  Pose2D walk = walkTo(-3.0, 0.0);
  EXPECT_TRUE(module().isWalkingBackwards());
  EXPECT_NEAR(walk.translation.x, -1000.0, 1e-3);
  EXPECT_EQ(walk.rotation, 0.0) << "facing away from the target already";

  // The band is left only beyond 1 m towards the opponent goal or 6 m away.
  in.robotPose.pose.translation = Vector2<>(-2.5, 0.0);
  walkTo(-3.0, 0.0);
  EXPECT_TRUE(module().isWalkingBackwards());
  // From x = -2.5 this target is 5.5 m ahead, past the 1 m limit, which ends the backwards mode;
  // the next one, though behind, is too far away to bring it back.
  walkTo(3.0, 0.0);
  EXPECT_FALSE(module().isWalkingBackwards());
  walkTo(-9.0, 0.0); // 6.5 m: not entered
  EXPECT_FALSE(module().isWalkingBackwards());
}

TEST_F(SkillMoveToPosTest, BackwardsModeTurnsTheBackTowardsATargetBehind)
{
  // 135 degrees to the left behind: facing away means turning right (-45 degrees).
  start();
  Pose2D walk = walkTo(-3.0, 3.0);
  EXPECT_TRUE(module().isWalkingBackwards());
  EXPECT_FALSE(module().isWalking());
  // The back faces the target after a turn of -45 degrees; -45 * 0.02 = -0.9 is clamped to -0.5.
  EXPECT_FLOAT_EQ(walk.rotation, -0.5f);
}

TEST_F(SkillMoveToPosTest, WithoutKeepForwardOrientationATargetBehindIsFaced)
{
  start("keepForwardOrientation=false\n");
  const Pose2D walk = walkTo(-3.0, 3.0);
  EXPECT_FALSE(module().isWalkingBackwards());
  EXPECT_FALSE(module().isWalking());
  EXPECT_FLOAT_EQ(walk.rotation, 0.5f) << "turning left, towards the target";
  EXPECT_EQ(walk.translation.x, 0.0);
}

TEST_F(SkillMoveToPosTest, TurnsInPlaceFirstThenWalksWithoutRotating)
{
  start();
  Pose2D walk = walkTo(0.0, 3.0); // 90 degrees to the left, 3 m
  EXPECT_FALSE(module().isWalking());
  EXPECT_FLOAT_EQ(walk.rotation, 0.5f); // 90 * 0.02 clamped to max_turn_speed_stand
  EXPECT_EQ(walk.translation.x, 0.0);

  in.robotPose.pose.rotation = fromDegrees(80.0); // 10 degrees off
  walk = walkTo(0.0, 3.0);
  EXPECT_TRUE(module().isWalking());
  EXPECT_EQ(walk.rotation, 0.0) << "max_turn_speed_walk is 0";
  // The remaining 10 degrees are covered by walking slightly sideways, about 985 mm/s forward and
  // 174 mm/s left, so the length is checked instead of x.
  EXPECT_NEAR(walk.translation.abs(), 1000.0, 1e-3);
}

TEST_F(SkillMoveToPosTest, AfterStoppingItWaitsForTheEngineToComeToRest)
{
  start();
  walkTo(3.0, 0.0);
  ASSERT_TRUE(module().isWalking());
  // Turning is held back while the engine still reports speed: the rotation stays 0 here, although
  // 90 degrees off gives 0.5 once the robot is at rest.
  in.walkingEngineOutput.speed = Pose2D(0.0, 200.0, 0.0); // still walking
  Pose2D walk = walkTo(0.0, 3.0);                                          // now 90 degrees off
  EXPECT_FALSE(module().isWalking());
  EXPECT_FALSE(module().hasStopped());
  EXPECT_EQ(walk.rotation, 0.0);
  EXPECT_EQ(walk.translation.x, 0.0);

  in.walkingEngineOutput.speed = Pose2D(0.0, 3.0, 3.0); // below 5 mm/s
  walk = walkTo(0.0, 3.0);
  EXPECT_TRUE(module().hasStopped());
  EXPECT_FLOAT_EQ(walk.rotation, 0.5f);
}

TEST_F(SkillMoveToPosTest, BrakesLinearlyWithinTheBrakingDistance)
{
  start();
  EXPECT_FLOAT_EQ(walkTo(0.5, 0.0).translation.x, 1000.f) << "at the braking distance";
  // 0.35 m is 0.7 of the 0.5 m braking distance, so the speed lies 0.7 of the way from 50 to 1000
  // mm/s, at 715.
  EXPECT_NEAR(walkTo(0.35, 0.0).translation.x, 50.0 + 950.0 * 0.7, 1e-3);
}

TEST_F(SkillMoveToPosTest, NearTheTargetTurnsToItsHeading)
{
  start();
  const Pose2D walk = walkTo(0.15, 0.0, 1.0);
  EXPECT_TRUE(module().isNearTarget());
  EXPECT_FALSE(module().isWalking()) << "57 degrees off the wanted heading";
  EXPECT_FLOAT_EQ(walk.rotation, 0.5f);
  // The robot has not moved; the near state entered at 0.15 m by the call above is what holds at
  // 1.9 m and ends beyond 2 m.
  walkTo(1.9, 0.0, 1.0);
  EXPECT_TRUE(module().isNearTarget()) << "kept up to turn_dest_rotation_dist";
  walkTo(2.1, 0.0, 1.0);
  EXPECT_FALSE(module().isNearTarget());
}

TEST_F(SkillMoveToPosTest, AvoidingObstaclesWalksAlongThePlannedDirection)
{
  start();
  // The direction is about 0.42 m long, yet the speed is still 1000 mm/s: its angle counts, not
  // its length, and 45 degrees gives 707 mm/s on both axes.
  Pose2D walk = walkTo(1.0, 0.0, 0.0, true, Vector2<>(0.3, 0.3));
  EXPECT_NEAR(walk.translation.x, 1000.0 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(walk.translation.y, 1000.0 / std::sqrt(2.0), 1e-3);
  walk = walkTo(0.05, 0.0, 0.0, true, Vector2<>(0.0, 0.3)); // less than 0.1 m to go: straight
  EXPECT_EQ(walk.translation.y, 0.0);
  EXPECT_GT(walk.translation.x, 0.0);
}

TEST_F(SkillMoveToPosTest, InactiveRequestResetsTheStateAndWritesOnlyActive)
{
  start();
  walkTo(0.1, 0.0);
  ASSERT_TRUE(module().isNearTarget());
  in.safeWalkDirection.active = false;
  harness->runCycles(1);
  EXPECT_FALSE(output().active);
  EXPECT_FALSE(module().isNearTarget());
  EXPECT_FALSE(module().isWalking());
  EXPECT_TRUE(module().hasStopped());
  EXPECT_EQ(output().motionRequest.motion, MotionId::WALK) << "last cycle's request is kept";
}

TEST_F(SkillMoveToPosTest, ConfigurationKeysAreAddedOnceTheyAreUsed)
{
  start();
  in.safeWalkDirection.active = false;
  // Without an active request the speed keys are not used, so the file holds a single key;
  // ConfiguredSpeedsAreUsed runs a walk and finds the others.
  harness->runCycles(3);
  harness->stop();
  EXPECT_EQ(harness->readFile("config/SkillMoveToPos.cfg"), "keepForwardOrientation=1\n");
}

TEST_F(SkillMoveToPosTest, ConfiguredSpeedsAreUsed)
{
  start("max_walk_speed=400\nmax_turn_speed_walk=0.1\n");
  const Pose2D walk = walkTo(2.0, 0.2);
  EXPECT_NEAR(walk.translation.abs(), 400.0, 1e-3);
  // atan2(0.2, 2.0) is about 5.7 degrees, which times 0.02 gives 0.114, so the configured limit of
  // 0.1 decides.
  EXPECT_NEAR(walk.rotation, std::min(0.1, toDegrees(std::atan2(0.2, 2.0)) * 0.02), 1e-6);
  harness->stop();
  const std::string file = harness->readFile("config/SkillMoveToPos.cfg");
  for(const char* key : {"avoid_danger_speed=", "break_distance=", "max_turn_speed_stand=", "max_walk_angle=",
                         "min_turn_ang_to_goal=", "min_walk_speed=", "turn_dest_rotation_dist=", "turn_p_value="})
    EXPECT_NE(file.find(key), std::string::npos) << key << " in " << file;
}
