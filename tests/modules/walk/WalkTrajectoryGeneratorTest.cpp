// The reference trajectory through the real model provider and reachability
// table: landing poses for the requested speed and the periodic start state.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WalkModelInputs.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/WalkPrediction.h"
#include "modules/walk/WalkTrajectoryGenerator.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
class WalkTrajectoryGeneratorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(
      testsupport::mainProcessConfig({"WalkModelProvider WalkModelRep", "WalkReachabilityLUT WalkStepRange",
                                      "WalkTrajectoryGenerator WalkRefTrajectory"}));
    walkmodeltest::feedStanding<FrameInfo, GroundContactState, FSRData, ForceData, SensorData, FKModel, PlayerInfo,
                                CurrentWalkState, CurrentWalkAction, MotionRequest, MotionSelection, TorsoAngles>(
      *harness);
    harness->fed<PlayerInfo>().unum = 3; // keeps the table file out of the working directory
    ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  }

  const WalkRefTrajectory& cycle(double x, double y, double rotation, int target = MotionId::WALK)
  {
    harness->fed<MotionRequest>().walkRequest = Pose2D(rotation, x * 1000., y * 1000.); // mm/s
    harness->fed<MotionSelection>().target = target;
    ModuleHarness::captureOutput([&] { harness->runCycles(1); }); // the modules start in the first
    return *harness->get<WalkRefTrajectory>();
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(WalkTrajectoryGeneratorTest, LandingPosesForTheRequestedSpeed)
{
  struct Case
  {
    const char* name;
    double x, y, rotation;
    int target;
    Pose2D left, right;
  } cases[] = {
    {"standing", 0., 0., 0., MotionId::WALK, Pose2D(0., -0.005, 0.05), Pose2D(0., -0.005, -0.05)},
    {"forward 0.1 m/s", 0.1, 0., 0., MotionId::WALK, Pose2D(0., 0.004, 0.05), Pose2D(0., 0.004, -0.05)},
    {"speed requested, walk not selected", 0.1, 0.05, 0.5, MotionId::STAND, Pose2D(0., -0.005, 0.05),
     Pose2D(0., -0.005, -0.05)},
  };
  for(const Case& c : cases)
  {
    SetUp();
    const WalkRefTrajectory& t = cycle(c.x, c.y, c.rotation, c.target);
    EXPECT_DOUBLE_EQ(t.stepTime, 0.18) << c.name;
    EXPECT_NEAR(t.footPoses[0].translation.x, c.left.translation.x, 1e-9) << c.name;
    EXPECT_NEAR(t.footPoses[0].translation.y, c.left.translation.y, 1e-9) << c.name;
    EXPECT_NEAR(t.footPoses[0].rotation, c.left.rotation, 1e-9) << c.name;
    EXPECT_NEAR(t.footPoses[1].translation.x, c.right.translation.x, 1e-9) << c.name;
    EXPECT_NEAR(t.footPoses[1].translation.y, c.right.translation.y, 1e-9) << c.name;
    EXPECT_NEAR(t.footPoses[1].rotation, c.right.rotation, 1e-9) << c.name;
    EXPECT_EQ(t.states[0].supportLeg, 2) << c.name;
    EXPECT_NEAR(t.states[0].feet[0].translation.z, -0.24, 1e-12) << c.name;
    EXPECT_EQ(t.states[1].supportLeg, 0) << c.name; // after the left-support step
  }
}

TEST_F(WalkTrajectoryGeneratorTest, TooFastIsShrunkUntilEveryLandingPoseIsReachable)
{
  const WalkRefTrajectory& t = cycle(1.0, 0.3, 2.0);
  const WalkStepRange& range = *harness->get<WalkStepRange>();
  const Pose2D& left = t.footPoses[0];
  const Pose2D& right = t.footPoses[1];
  EXPECT_TRUE(range.check(Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., 0.), Vector3<>(left.translation.x,
                                                                                          left.translation.y, -0.24)),
                          0));
  EXPECT_TRUE(range.check(Pose3D(Vector3<>(right.translation.x, right.translation.y, -0.24)), 1));
  EXPECT_GT(left.translation.x, 0.) << "shrunk, not stopped";
}

TEST_F(WalkTrajectoryGeneratorTest, PureTurnOpensTheFeetByTheTurnOfAWholeCycle)
{
  // The feet turn once in a cycle of two steps of 0.18 s, so a cycle opens
  // them by what the requested rate turns in both steps.
  const double rate = 0.5; // rad/s
  const double a = rate * 2. * 0.18;
  const WalkRefTrajectory& t = cycle(0., 0., rate);
  const Vector2<> left = Vector2<>(-0.005, 0.05).rotate(a);
  EXPECT_NEAR(t.footPoses[0].translation.x, left.x, 1e-9);
  EXPECT_NEAR(t.footPoses[0].translation.y, left.y, 1e-9);
  EXPECT_NEAR(t.footPoses[0].rotation, a, 1e-9);
  EXPECT_NEAR(t.states[0].feet[1].rotation.getZAngle(), -a, 1e-9);
}

TEST_F(WalkTrajectoryGeneratorTest, PeriodicStartVelocityRepeatsAfterTheTwoSteps)
{
  // The start velocity improves from cycle to cycle and is kept.
  for(int i = 0; i < 30; ++i)
    cycle(0.05, 0., 0.);
  const WalkRefTrajectory& t = cycle(0.05, 0., 0.);
  // The right-support step from the published middle state ends at the published start velocity.
  WalkAction rightStep;
  rightStep.setStep(1, t.footPoses[0].translation, Vector2<>(), t.stepTime, 0.);
  const WalkState end = predictWalkState(rightStep, t.states[1], WalkModelParameters(), t.stepTime);
  EXPECT_LE((end.comVelocity - t.states[0].comVelocity).abs(), 0.01);
  EXPECT_NEAR(end.feet[1].translation.x, t.states[0].feet[1].translation.x, 1e-12);
}
