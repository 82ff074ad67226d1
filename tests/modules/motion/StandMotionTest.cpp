// The stand motion after a stand-up special action, on the simulated robot's
// body model.

#include "StandKickHarness.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/FallState.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ModuleHarness;

namespace
{
const float standHeadAndArms[10] = {0.f, 0.f, -1.57f, 0.14379632f, -1.5707964f, 0.13f, -1.57f, -0.14379632f, 1.5707964f, -0.13f};

class StandMotionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    feedStandKickInputs(harness);
    setPosture(harness, crouch(30.));
    standUp(SpecialActionId::STAND_UP_FRONT);
  }

  void standUp(int action)
  {
    harness.fed<SpecialActionsOutput>().active = true;
    harness.fed<SpecialActionsOutput>().executedSpecialAction = action;
  }

  std::string cycle() { return ModuleHarness::captureOutput([&] { harness.runCycles(1); }); }

  /** Cycles until the motion becomes active; the number of cycles run, or -1. */
  int runUntilActive(int limit)
  {
    for(int n = 1; n <= limit; ++n)
    {
      cycle();
      if(output().active)
        return n;
    }
    return -1;
  }

  const StandMotionOutput& output() const { return *harness.get<StandMotionOutput>(); }

  void expectIdle(const std::string& what)
  {
    EXPECT_FALSE(output().active) << what;
    EXPECT_TRUE(output().finished) << what;
    for(int i = 0; i < 22; ++i)
    {
      EXPECT_EQ(output().joints[i].angle, harness.fed<JointData>().joints[i].angle) << what << ", joint " << i;
      EXPECT_EQ(output().joints[i].hardness, 0.f) << what << ", joint " << i;
    }
  }

  ModuleHarness harness{standKickModules("StandMotion StandMotionOutput\n")};
};

TEST_F(StandMotionTest, StartsOnceTheFeetAreStillAndPlaysFromTheCommandedPosture)
{
  ASSERT_TRUE(harness.init());
  cycle();
  expectIdle("first cycle: the feet seem to move");

  const int cycles = runUntilActive(100);
  ASSERT_GT(cycles, 5); // the filtered ground frame settles first
  EXPECT_FALSE(output().finished);
  const JointValues commanded = crouch(30.);
  for(int i = 0; i < 10; ++i)
  {
    EXPECT_FLOAT_EQ(output().joints[i].angle, commanded[i].angle + (standHeadAndArms[i] - commanded[i].angle) * 0.01f) << i;
    EXPECT_EQ(output().joints[i].hardness, 0.3f) << i;
  }
  for(int i = 10; i < 22; ++i)
  {
    EXPECT_NEAR(output().joints[i].angle, commanded[i].angle, 0.01) << i; // 1 % of the way
    EXPECT_EQ(output().joints[i].hardness, 1.f) << i;
  }
}

TEST_F(StandMotionTest, RunsFourHundredNinetyFiveUpdatesAndEndsNearTheStandPose)
{
  ASSERT_TRUE(harness.init());
  ASSERT_GT(runUntilActive(100), 0);
  int updates = 1;
  while(!output().finished && updates < 1000)
  {
    if(updates == 494)
      harness.fed<SpecialActionsOutput>().active = false; // the stand-up action is over by now
    EXPECT_EQ(cycle(), "");
    ASSERT_TRUE(output().active) << updates;
    ++updates;
  }
  EXPECT_EQ(updates, 495);

  // Interpolated at 0.998: head and arms almost at the stand posture, left and
  // right mirror images; the ankles almost at the stand pose relative to the
  // centre of mass the legs were solved for.
  const JointValues& joints = output().joints;
  for(int i = 0; i < 10; ++i)
    EXPECT_NEAR(joints[i].angle, standHeadAndArms[i], 0.005) << i;
  EXPECT_EQ(joints[3].angle, -joints[7].angle);
  EXPECT_EQ(joints[4].angle, -joints[8].angle);
  for(int i = 0; i < 6; ++i)
    EXPECT_NEAR(joints[10 + i].angle, (i == 1 || i == 5 ? -1.f : 1.f) * joints[16 + i].angle, 1e-5) << i;
  RobotModel model;
  model.setupLike(*harness.get<FKModel>());
  model.update(joints);
  const Vector3<> com = harness.get<FKModel>()->centerOfMass;
  const Vector3<> left = FootPoseIK::getAnklePose(model, true).translation - com;
  const Vector3<> right = FootPoseIK::getAnklePose(model, false).translation - com;
  EXPECT_NEAR(left.x, -0.03, 0.001);
  EXPECT_NEAR(left.y, 0.05, 0.001);
  EXPECT_NEAR(left.z, -0.21281, 0.001);
  EXPECT_NEAR(right.y, -0.05, 0.001);

  cycle();
  expectIdle("after the end");
}

TEST_F(StandMotionTest, StaysIdleWithoutStandUpOrWhenNotBalanced)
{
  struct Case
  {
    const char* name;
    bool actionActive;
    int action;
    double torsoPitch; // rad, torso frame into the ground frame
  };
  for(const Case& c : {Case{"plain stand action", true, SpecialActionId::STAND, 0.},
                       Case{"kick action", true, SpecialActionId::KICK_RIGHT, 0.},
                       Case{"stand-up over", false, SpecialActionId::STAND_UP_BACK, 0.},
                       Case{"centre of mass 6 cm behind the feet", true, SpecialActionId::STAND_UP_BACK, -0.15}})
  {
    ModuleHarness h(standKickModules("StandMotion StandMotionOutput\n"));
    feedStandKickInputs(h);
    setPosture(h, crouch(30.));
    h.fed<SpecialActionsOutput>().active = c.actionActive;
    h.fed<SpecialActionsOutput>().executedSpecialAction = c.action;
    h.fed<TorsoPose>().rotation = RotationMatrix::fromRollPitchYaw(0., c.torsoPitch, 0.);
    ASSERT_TRUE(h.init());
    for(int n = 0; n < 60; ++n)
    {
      h.runCycles(1);
      ASSERT_FALSE(h.get<StandMotionOutput>()->active) << c.name;
    }
    EXPECT_TRUE(h.get<StandMotionOutput>()->finished) << c.name;
    EXPECT_EQ(h.get<StandMotionOutput>()->joints[13].hardness, 0.f) << c.name;
  }
}

TEST_F(StandMotionTest, ZeroStepHoldsTheFirstStepForEver)
{
  harness.writeFile("config/StandMotion.cfg", "progressStep=0\n");
  ASSERT_TRUE(harness.init());
  ASSERT_GT(runUntilActive(100), 0);
  const JointValues first = output().joints;
  for(int n = 0; n < 50; ++n)
  {
    cycle();
    ASSERT_TRUE(output().active);
    ASSERT_FALSE(output().finished);
  }
  for(int i = 0; i < 22; ++i)
    EXPECT_EQ(output().joints[i].angle, first[i].angle) << i;
}

TEST_F(StandMotionTest, UnreachableFeetStopTheMotionWithTheLastGoodJoints)
{
  // Measured: straight legs, arms down. Commanded last: the same with the
  // arms raised, so the feet, placed relative to the measured (lower)
  // centre of mass, end up 4 cm below the reach of the legs.
  JointValues measured;
  measured[2].angle = measured[6].angle = -1.5707964f;
  JointValues straight;
  straight[2].angle = straight[6].angle = 1.5707964f;
  harness.fed<JointData>().joints = measured;
  harness.fed<JointRequest>().joints = straight;
  ASSERT_TRUE(harness.init());
  std::string printed;
  for(int n = 0; n < 100 && printed.empty(); ++n)
    printed = cycle();
  EXPECT_EQ(printed, "IK: feet poses not reachable!\nFeet poses not reachable!\n");
  EXPECT_FALSE(output().active);
  EXPECT_TRUE(output().finished);
  for(int i = 0; i < 22; ++i)
  {
    EXPECT_EQ(output().joints[i].angle, straight[i].angle) << i; // the commanded posture, not the chain's angles
    EXPECT_EQ(output().joints[i].hardness, 0.f) << i;
  }
}
TEST_F(StandMotionTest, ARobotLyingAgainNeedsTheStandUpNotTheStandMotion)
{
  // The selector hands the body to a running stand motion even while a new
  // stand-up plays: a stand motion left running after a fall would keep the
  // robot on the ground until its interpolation ends.
  struct Case
  {
    FallOrientation orientation;
    bool ends;
  };
  for(const Case& c : {Case{FallOrientation::fallenBackwards, true}, Case{FallOrientation::fallenForwards, true},
                       Case{FallOrientation::fallenSideways, true}, Case{FallOrientation::tiltedBackwards, false},
                       Case{FallOrientation::crouching, false}, Case{FallOrientation::undefined, false}})
  {
    const int code = static_cast<int>(c.orientation);
    ModuleHarness h(standKickModules("StandMotion StandMotionOutput\n"));
    feedStandKickInputs(h);
    setPosture(h, crouch(30.));
    h.fed<SpecialActionsOutput>().active = true;
    h.fed<SpecialActionsOutput>().executedSpecialAction = SpecialActionId::STAND_UP_BACK;
    h.set<FallState>().orientation = FallOrientation::upright;
    ASSERT_TRUE(h.init());
    int n = 0;
    for(; n < 100 && !h.get<StandMotionOutput>()->active; ++n)
      h.runCycles(1);
    ASSERT_TRUE(h.get<StandMotionOutput>()->active) << code;
    h.runCycles(10);
    ASSERT_FALSE(h.get<StandMotionOutput>()->finished) << code;

    // Still balanced on still feet and the stand-up still playing: only the fall state changed.
    h.fed<FallState>().orientation = c.orientation;
    for(n = 0; n < 60; ++n)
    {
      h.runCycles(1);
      ASSERT_EQ(h.get<StandMotionOutput>()->active, !c.ends) << code << ", cycle " << n;
      ASSERT_EQ(h.get<StandMotionOutput>()->finished, c.ends) << code << ", cycle " << n;
    }
    if(c.ends)
    {
      EXPECT_EQ(h.get<StandMotionOutput>()->joints[13].hardness, 0.f) << code;
      // Up again, the next stand-up hands over to a new stand motion.
      h.fed<FallState>().orientation = FallOrientation::upright;
      h.runCycles(1);
      EXPECT_TRUE(h.get<StandMotionOutput>()->active) << code;
      EXPECT_FALSE(h.get<StandMotionOutput>()->finished) << code;
    }
  }
}
} // namespace
