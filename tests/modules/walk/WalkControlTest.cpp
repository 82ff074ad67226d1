// The model-based walk's closing modules against stand-in inputs: state
// simulation, leg controllers, the leg solvers' retry, step planning's
// activity rules and the state provider's start and pitch test signal.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/DebugRegistry.h"
#include "framework/StopFlag.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/FeetRequest.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "modules/walk/WalkJointControl.h"
#include "modules/walk/WalkLegControl.h"
#include "modules/walk/WalkStateProvider.h"
#include "modules/walk/WalkStateSimulation.h"
#include "modules/walk/WalkStepPlanning.h"
#include "tools/ikfast/simnao/SimNaoLegSolver.h"
#include "support/ModuleHarness.h"
#include "support/WalkFeeds.h"

using testsupport::ModuleHarness;
using walktest::Fed;
using walktest::WalkHarness;

namespace
{
  // What the state provider reads without the state simulation.
  using ProviderInputs = Fed<JointData, TorsoPose, FSRData, FrameInfo, FKModel, SensorData, TorsoAngles, WalkModelRep,
                             WalkStatePercept, RobotDimensions>;

  // The state provider with everything it reads.
  class ProviderHarness : public WalkHarness
  {
  public:
    // Adds the three representations that ProviderInputs leaves out, so that the provider finds
    // its PredictedWalkState and does not ask the program to stop, as it does in
    // WithoutTheStateSimulationTheProgramStops.
    ProviderHarness() : WalkHarness(ProviderInputs(), {"WalkStateProvider CurrentWalkState"})
    {
      setDefaults<PredictedWalkState, CurrentWalkAction, WalkRefTrajectory>();
    }
  };

  // Halfway through a step on the left foot, with a percept of this very cycle (delay 0)
  // that agrees with the prediction.
  void midLeftStep(ModuleHarness& harness)
  {
    CurrentWalkAction& action = harness.fed<CurrentWalkAction>();
    action.active = true;
    // Foot 0 supports and foot 1 swings to y = -0.1 for 0.2 s without turning; the 0.1 s set below
    // is half of that.
    action.walkAction.setStep(0, Vector2<>(0., -0.1), Vector2<>(), 0.2, 0.);
    action.timeActionRunning = 0.1;
    PredictedWalkState& predicted = harness.fed<PredictedWalkState>();
    predicted.supportLeg = 0;
    predicted.feet[0].translation = Vector3<>(0., 0.05, -0.23);
    predicted.feet[1].translation = Vector3<>(0.02, -0.05, -0.22);
    WalkStatePercept& percept = harness.fed<WalkStatePercept>();
    percept.actionDelay = 0.;
    // The copy comes last so that it includes the feet set above. A test that changes the
    // prediction afterwards makes it differ from the percept, as the feedback test does on
    // purpose.
    percept.walkState() = predicted.walkState();
  }

  // Runs the cycles one at a time and returns what they print. The clock ticks after a cycle, so
  // the first one still sees the time the test has set and the following ones see it 20 ms later
  // each.
  std::string runCycles(WalkHarness& harness, int count)
  {
    return ModuleHarness::captureOutput([&] {
      for(int i = 0; i < count; ++i)
      {
        harness.runCycles(1);
        harness.tick();
      }
    });
  }
}

TEST(WalkStateSimulationTest, WaitsInTheResetStanceAndResetsAfterElevenCyclesWithoutContact)
{
  WalkHarness harness(Fed<FrameInfo, FSRData, GroundContactState, TorsoAngles, WalkStatePercept, CurrentWalkState,
                          WalkModelRep, CurrentWalkAction, FeetRequest, WalkStepRange>(),
                      {"WalkStateSimulation PredictedWalkState", "WalkStateSimulation Odometry"});
  // Starting at zero makes the cycle number times 20 ms the time since the start, which the 50
  // cycles below rely on.
  harness.fed<FrameInfo>().timeMs = 0;
  CurrentWalkAction& action = harness.fed<CurrentWalkAction>();
  action.active = true;
  action.walkAction.setDoubleSupport(Vector2<>(), 1.);
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 50; ++i) // 0 ms to 980 ms
  {
    runCycles(harness, 1);
    const PredictedWalkState& p = *harness.get<PredictedWalkState>();
    // The reset stance holds although the action is active from the start: for the first second
    // the simulation publishes double support (leg 2), feet 10 cm apart and an odometry that has
    // not moved.
    ASSERT_TRUE(p.waiting) << i;
    EXPECT_EQ(p.supportLeg, 2);
    EXPECT_EQ(p.feet[0].translation, Vector3<>(0., 0.05, -0.23));
    EXPECT_EQ(p.feet[1].translation, Vector3<>(0., -0.05, -0.23));
    EXPECT_EQ(p.feet[0].rotation, RotationMatrix());
    EXPECT_EQ(harness.get<Odometry>()->pose.translation, Vector2<>());
    EXPECT_EQ(harness.get<Odometry>()->pose.rotation, 0.);
  }
  // Both feet without contact: the eleventh counted cycle resets, the tenth does not.
  FeetRequest& feet = harness.fed<FeetRequest>();
  // Only the requested contact changes here; the measured foot forces and the ground contact state
  // keep their defaults.
  feet.contact[0] = feet.contact[1] = false;
  // These cycles run from 1000 ms to 1180 ms. The wait has ended by the last of them, and the
  // empty output shows that ten cycles without contact are still tolerated.
  EXPECT_EQ(runCycles(harness, 10), "");
  EXPECT_FALSE(harness.get<PredictedWalkState>()->waiting);
  // One more cycle exceeds the limit: the message appears once and the simulation is waiting
  // again.
  EXPECT_EQ(runCycles(harness, 1), "---- No ground contact, reset\n");
  EXPECT_TRUE(harness.get<PredictedWalkState>()->waiting);
}

namespace
{
  class WalkLegControlTest : public ::testing::Test
  {
  protected:
    // Each test gets its own harness, so the swing foot chosen in one test cannot carry over into
    // the next. The action is made active here because an inactive one yields zero forces.
    void SetUp() override
    {
      harness = std::make_unique<WalkHarness>(
        Fed<FrameInfo, GroundContactState, TorsoAngles, WalkModelRep, CurrentWalkState, CurrentWalkAction>(),
        std::vector<std::string>{"WalkLegControl FeetRequest"});
      ASSERT_TRUE(harness->init());
      action().active = true;
    }
    // Hands out the fed object itself, so a change made through it is what the next cycle reads.
    CurrentWalkAction& action() { return harness->fed<CurrentWalkAction>(); }
    // Puts both feet at the same height below the torso, 10 cm apart; a more negative z means a
    // longer leg.
    void setFeetZ(double z)
    {
      WalkState& W = harness->fed<CurrentWalkState>().walkState();
      W.feet[0].translation = Vector3<>(0., 0.05, z);
      W.feet[1].translation = Vector3<>(0., -0.05, z);
    }
    std::unique_ptr<WalkHarness> harness;
  };
}

TEST_F(WalkLegControlTest, SupportForceFollowsTheHeightErrorBetweenItsLimits)
{
  action().walkAction.setStep(0, Vector2<>(0., -0.1), Vector2<>(), 0.2, 0.);
  const struct
  {
    // The outer heights lie 3 cm and 4 cm from the middle one, yet their forces both differ from
    // -49.3 by exactly 9. A purely proportional answer would give unequal differences, so the
    // equal ones show the limit. The lower foot (-0.27) is pushed down less, the higher one
    // (-0.20) more.
    double z, forceZ;
  } cases[] = {{-0.27, -40.3}, {-0.20, -58.3}, {-0.24, -49.3}};
  for(const auto& c : cases)
  {
    setFeetZ(c.z);
    harness->runCycles(1);
    const FeetRequest& r = *harness->get<FeetRequest>();
    EXPECT_NEAR(r.force[0].z, c.forceZ, 1e-9) << c.z;
    EXPECT_TRUE(r.contact[0]);
    EXPECT_FALSE(r.contact[1]); // the swing foot
  }
}

TEST_F(WalkLegControlTest, SwingFootAimsTenPercentBeyondItsTargetByAtMostFiveMillimetres)
{
  setFeetZ(-0.21);
  // A target of 0.2 would be exceeded by 0.02, which the limit cuts to 0.005, giving 0.205. For
  // -0.03 the tenth is -0.003, within the limit, giving -0.033; this case also covers a backward
  // step.
  for(const double target : {0.2, -0.03})
  {
    // The last cycle of the step: the spline is evaluated at its end point.
    action().walkAction.setStep(0, Vector2<>(target, -0.1), Vector2<>(), 0.2, 0.);
    action().timeActionRunning = 0.; // the step start chooses the swing foot
    harness->runCycles(1);
    // With a cycle of 0.02 s, 0.18 s is the last start time within the 0.2 s step, and the foot is
    // requested for its end. The cycle at 0 must come before it, or the swing would not have been
    // set up for this target.
    action().timeActionRunning = 0.18;
    harness->runCycles(1);
    const FeetRequest& r = *harness->get<FeetRequest>();
    EXPECT_NEAR(r.feet[1].translation.x, target + std::fmax(-0.005, std::fmin(0.005, 0.1 * target)), 1e-9);
    // The sideways target is met as it is; extending it in the same way would give -0.105.
    EXPECT_NEAR(r.feet[1].translation.y, -0.1, 1e-9);
    EXPECT_TRUE(r.poseControl[1]);
  }
  // An inactive action clears the support force but does not touch the pose control of the swing
  // foot, so a reader of the request has to look at the action's activity as well.
  action().active = false;
  harness->runCycles(1);
  const FeetRequest& r = *harness->get<FeetRequest>();
  EXPECT_EQ(r.force[0], Vector3<>());
  EXPECT_TRUE(r.poseControl[1]); // flags and poses stay
}

TEST_F(WalkLegControlTest, SwingFootTurnsOnlyOutwards)
{
  // The swing foot's next yaw follows the turn rate but stays on the side its hip yaw-pitch
  // joint reaches: left at or above zero, right at or below.
  setFeetZ(-0.21);
  const struct
  {
    int support;
    // The expected yaw is yaw + rate * 0.02 s, cut off at zero on the inner side. For the left
    // foot 0.1 + 0.02 gives 0.12, while 0.01 - 0.02 = -0.01 becomes 0; for the right foot -0.1 +
    // 0.02 gives -0.08, while 0 + 0.02 becomes 0.
    double yaw, rate, swingYaw;
  } cases[] = {
    {1, 0., 1., 0.02},   {1, 0.1, 1., 0.12},   {1, 0., -1., 0.},    {1, 0.1, -1., 0.08}, {1, 0.01, -1., 0.},
    {0, 0., -1., -0.02}, {0, -0.1, -1., -0.12}, {0, 0., 1., 0.},     {0, -0.1, 1., -0.08},
  };
  for(const auto& c : cases)
  {
    // The yaw goes to the foot that does not support. The other foot keeps what an earlier case
    // gave it, so the result must depend on the swing foot alone.
    harness->fed<CurrentWalkState>().walkState().feet[1 - c.support].rotation = RotationMatrix::fromRollPitchYaw(0., 0., c.yaw);
    action().walkAction.setStep(c.support, Vector2<>(0., c.support == 1 ? 0.1 : -0.1), Vector2<>(),
                                                  0.2, c.rate);
    // Back to the start of a step, so that the swing foot is chosen anew when the support changes
    // between cases.
    action().timeActionRunning = 0.;
    harness->runCycles(1);
    EXPECT_NEAR(harness->get<FeetRequest>()->swingYaw, c.swingYaw, 1e-12) << c.support << " " << c.yaw << " " << c.rate;
  }
}

namespace
{
  class WalkJointControlTest : public ::testing::Test
  {
  protected:
    // A wide range keeps the joint limits out of the way; a test that needs the real hip range
    // calls start again with its own values.
    void SetUp() override { start(-3., 3.); }
    // Every joint within +-3 rad but the two hip yaw-pitch joints, which get their own range.
    void start(double hipYawPitchMin, double hipYawPitchMax)
    {
      // Without the reset, the assignment below would build the new harness while the old one
      // still exists, and the old one's clean-up would come after the new one's set-up.
      harness.reset(); // the harnesses share one folder
      harness = std::make_unique<WalkHarness>(
        Fed<RobotDimensions, JointCalibration, FrameInfo, JointData, FKModel, TorsoAngles, SensorData, MotionSelection,
            WalkStatePercept, CurrentWalkState, CurrentWalkAction, PredictedWalkState, FeetRequest, PlayerInfo>(),
        std::vector<std::string>{"WalkJointControl JointRequest"});
      // The ranges are fed before init and the first cycle, so that the leg solvers never work
      // with other limits.
      JointCalibration& calibration = harness->fed<JointCalibration>();
      for(int i = 0; i < 22; ++i)
      {
        // Joints 10 and 16 are the first of the six joints of the left and the right leg.
        const bool yawPitch = i == 10 || i == 16;
        calibration.minAngles[i] = yawPitch ? hipYawPitchMin : -3.;
        calibration.maxAngles[i] = yawPitch ? hipYawPitchMax : 3.;
      }
      ASSERT_TRUE(harness->init());
      // One full cycle has run before a test calls solveLegs directly, so the module has read its
      // inputs by then.
      harness->runCycles(1);
    }
    std::unique_ptr<WalkHarness> harness;
  };
}

TEST_F(WalkJointControlTest, UnreachableTargetIsPulledTowardsItsNominalPointPassByPass)
{
  WalkJointControl& control = *harness->module<WalkJointControl>();
  // The left foot is 0.3 m ahead, too far for the leg at this height, and the right one is
  // directly below its hip line and reachable.
  Pose3D left(Vector3<>(0.3, 0.05, -0.2)), right(Vector3<>(0., -0.05, -0.2));
  JointValues joints;
  // solveLegs works on the two poses themselves, so the checks below read from them where the feet
  // ended up.
  const std::string out = ModuleHarness::captureOutput([&] { control.solveLegs(left, right, joints); });
  // A failed pass keeps 95 % of the distance to the nominal point: 0.3 becomes 0.285 and then
  // 0.27075. Here y and z do not change, so the shrinking shows in x alone. Comparing the position
  // with 0 requires the output to begin with these two passes but allows more to follow.
  EXPECT_EQ(out.find("frame 500  IK: feet poses not reachable! (0 1, sup 1 1)\n"
                     "IK  0 not reachable     0.285000 0.050000 -0.200000\n"
                     "frame 500  IK: feet poses not reachable! (0 1, sup 1 1)\n"
                     "IK  0 not reachable     0.270750 0.050000 -0.200000\n"),
            0u)
    << out;
  // The reachable leg must not be reported or moved just because the other one is retried.
  EXPECT_EQ(out.find("IK  1"), std::string::npos);
  // Reachable again once within reach of the leg; the loop never passes the nominal point.
  EXPECT_LT(left.translation.x, 0.3 * 0.95 * 0.95);
  // The nominal x is 0, so a negative value would mean that the retry had overshot it.
  EXPECT_GE(left.translation.x, 0.);
  EXPECT_EQ(right.translation, Vector3<>(0., -0.05, -0.2));
}

TEST_F(WalkJointControlTest, FeetTurnOutwardsWithTheirOwnYawWithinTheRobotsHipYawPitchRange)
{
  // The robot's hip yaw-pitch joints reach -90 to +1 degree: each foot turns only outwards,
  // the left one counter-clockwise (positive yaw), the right one clockwise. The solved leg
  // must put the foot at the yaw the walk asked for, not at its mirror; a foot asked to
  // turn inwards stays straight rather than failing the solver.
  start(-90. * pi / 180., pi / 180.);
  // Fetched after start, because start destroys the harness and with it the module the earlier
  // pointer would refer to.
  WalkJointControl& control = *harness->module<WalkJointControl>();
  const struct
  {
    int foot;
    // The reached yaw is the requested one on the outer side and 0 on the inner side: 0.2 stays
    // 0.2 for the left foot, but is cut to 0 for the right.
    double yaw, reached;
  } cases[] = {{0, 0.2, 0.2}, {0, 0.05, 0.05}, {0, -0.02, 0.}, {0, -0.2, 0.},
               {1, -0.2, -0.2}, {1, -0.05, -0.05}, {1, 0.02, 0.}, {1, 0.2, 0.}};
  for(const auto& c : cases)
  {
    Pose3D left(Vector3<>(0.01, 0.05, -0.3)), right(Vector3<>(0.01, -0.05, -0.3));
    (c.foot == 0 ? left : right).rotation = RotationMatrix::fromRollPitchYaw(0., 0., c.yaw);
    // A copy from before the call, since solveLegs may change the poses it is given and the result
    // has to be compared with what was asked for.
    const Pose3D target = c.foot == 0 ? left : right;
    JointValues joints;
    const std::string out = ModuleHarness::captureOutput([&] { control.solveLegs(left, right, joints); });
    // Silence proves that the first pass succeeded; a retry would have printed a message and moved
    // the foot.
    EXPECT_EQ(out, "") << c.foot << " " << c.yaw;
    // The leg's six angles follow each other from here, in the order the forward chain takes them.
    const int first = c.foot == 0 ? 10 : 16;
    double q[6];
    for(int i = 0; i < 6; ++i)
      q[i] = joints[first + i].angle;
    // The range would allow up to +1 degree, about 0.017 rad, so this check is stricter than the
    // joint limit.
    EXPECT_LE(q[0], 1e-6) << c.foot << " " << c.yaw; // opened by the yaw-pitch joint, never closed
    // The angles are run forward through the leg again. A solution for the mirrored yaw would pass
    // the checks on output and joint sign but give the wrong angle here.
    const Pose3D reached = legChainForward(c.foot == 0 ? simnao::leftLeg() : simnao::rightLeg(), q);
    EXPECT_NEAR(reached.rotation.getZAngle(), c.reached, 1e-5) << c.foot << " " << c.yaw;
    // Cutting off an inward yaw must not shift the foot: its position is reached in those cases
    // too.
    EXPECT_NEAR((reached.translation - target.translation).abs(), 0., 1e-5) << c.foot << " " << c.yaw;
  }
}

TEST_F(WalkJointControlTest, FeetCloserThanNineCentimetresAreSpreadSymmetrically)
{
  // With the identity torso the targets reach the solvers as predicted, apart from the spread.
  PredictedWalkState& predicted = harness->fed<PredictedWalkState>();
  // The feet are 0.03 + 0.02 = 0.05 m apart, 0.04 m short of the minimum, so each moves out by
  // 0.02 m, to 0.05 and -0.04. Those are the positions of the second cycle, which are just far
  // enough apart to be left alone.
  predicted.feet[0] = Pose3D(Vector3<>(0., 0.03, -0.2));
  predicted.feet[1] = Pose3D(Vector3<>(0., -0.02, -0.2));
  harness->runCycles(1);
  // Kept as a copy because the second cycle writes its own request.
  const JointValues spread = harness->get<JointRequest>()->joints;
  predicted.feet[0] = Pose3D(Vector3<>(0., 0.05, -0.2));
  predicted.feet[1] = Pose3D(Vector3<>(0., -0.04, -0.2));
  harness->runCycles(1);
  const JointValues direct = harness->get<JointRequest>()->joints;
  // Joints 10 to 21 are the two legs; equal angles mean that the spread feet and the directly
  // placed ones reached the solvers as the same targets.
  for(int i = 10; i <= 21; ++i)
    EXPECT_NEAR(spread[i].angle, direct[i].angle, 1e-5) << i;
}

namespace
{
  class WalkStepPlanningActivityTest : public ::testing::Test
  {
  protected:
    void SetUp() override
    {
      harness = std::make_unique<WalkHarness>(
        Fed<FrameInfo, GroundContactState, FallState, TorsoAngles, MotionSelection, WalkStatePercept, CurrentWalkState,
            WalkModelRep, WalkRefTrajectory, WalkStepRange, MotionRequest, FKModel, PredictedWalkState>(),
        std::vector<std::string>{"WalkStepPlanning CurrentWalkAction"});
      WalkState& W = harness->fed<CurrentWalkState>().walkState();
      W.feet[0].translation = Vector3<>(0., 0.05, -0.23);
      W.feet[1].translation = Vector3<>(0., -0.05, -0.23);
      // Set before init so that the planner has a step time from its first cycle on.
      harness->fed<WalkRefTrajectory>().stepTime = 0.2;
      ASSERT_TRUE(harness->init());
    }
    /** One cycle with the walk state's clock following the frame time. */
    const CurrentWalkAction& cycle()
    {
      // The walk state has a clock of its own, which nothing in this harness advances. It is set
      // before the cycle, because the clock ticks right after it.
      harness->fed<CurrentWalkState>().time = harness->fed<FrameInfo>().time;
      runCycles(*harness, 1);
      return *harness->get<CurrentWalkAction>();
    }
    std::unique_ptr<WalkHarness> harness;
  };
}

TEST_F(WalkStepPlanningActivityTest, ContactFallRatiosAndWaitingMakeThePlannerInactive)
{
  struct Case
  {
    const char* name;
    bool contact, fallen, waiting;
    // The walk and stand ratios count together. The float nearest to 0.9 is about 0.89999998, and
    // 0.5f + 0.4f rounds to the same value, so neither is enough; 0.6f + 0.3f rounds to the next
    // float, about 0.90000004, and is. Changing the type of the sum or of the threshold can flip
    // these cases.
    float walk, stand;
    bool active;
  } cases[] = {
    {"no contact", false, false, false, 1.f, 0.f, false},
    {"fallen", true, true, false, 1.f, 0.f, false},
    {"waiting", true, false, true, 1.f, 0.f, false},
    {"0.5 + 0.4 in single precision is below 0.9", true, false, false, 0.5f, 0.4f, false},
    {"0.9 alone", true, false, false, 0.9f, 0.f, false},
    {"0.89", true, false, false, 0.5f, 0.39f, false},
    {"0.6 + 0.3 is just above", true, false, false, 0.6f, 0.3f, true},
    {"walk 1", true, false, false, 1.f, 0.f, true},
  };
  for(const Case& c : cases)
  {
    // A case sets all five inputs, so the condition tested by the previous one is gone.
    harness->fed<GroundContactState>().contact = c.contact;
    harness->fed<FallState>().fallen = c.fallen;
    harness->fed<PredictedWalkState>().waiting = c.waiting;
    harness->fed<MotionSelection>().ratios[MotionId::WALK] = c.walk;
    harness->fed<MotionSelection>().ratios[MotionId::STAND] = c.stand;
    // A copy of the action as the previous cycle left it, for comparison after the planner has run
    // again.
    const CurrentWalkAction before = *harness->get<CurrentWalkAction>();
    const CurrentWalkAction& after = cycle();
    EXPECT_EQ(after.active, c.active) << c.name;
    // An inactive planner switches to double support but freezes the action's time and duration
    // instead of clearing them.
    if(!c.active)
    {
      EXPECT_EQ(after.walkAction.supportLeg, 2) << c.name;
      EXPECT_EQ(after.timeActionRunning, before.timeActionRunning) << c.name;
      EXPECT_EQ(after.walkAction.duration, before.walkAction.duration) << c.name;
    }
  }
}

TEST_F(WalkStepPlanningActivityTest, StandsInTenthOfASecondDoubleSupportForHalfASecondAfterARestart)
{
  // A cycle without contact makes the planner inactive, and the return of the contact is the
  // restart from which the half second is measured.
  harness->fed<GroundContactState>().contact = false;
  cycle();
  harness->fed<GroundContactState>().contact = true;
  // The 25th cycle comes 500 ms after the one without contact. That is exactly the limit and not
  // beyond it, so the planner still has to stand.
  for(int i = 0; i < 25; ++i) // 500 ms: go needs more than 500 ms since the restart
  {
    const CurrentWalkAction& a = cycle();
    ASSERT_TRUE(a.active);
    EXPECT_EQ(a.walkAction.supportLeg, 2) << i;
    // The short double support is repeated for the whole wait rather than stretched to fill it.
    EXPECT_NEAR(a.walkAction.duration, 0.1, 1e-12) << i;
    EXPECT_FALSE(harness->module<WalkStepPlanning>()->isWalking());
  }
}

TEST(WalkStateProviderTest, WithoutTheStateSimulationTheProgramStops)
{
  // Uses ProviderInputs alone, without the three representations ProviderHarness adds.
  WalkHarness harness(ProviderInputs(), {"WalkStateProvider CurrentWalkState"});
  testing::internal::CaptureStderr();
  // The dependency does not make init fail; the provider reports it on the error stream and asks
  // for a stop instead.
  ASSERT_TRUE(harness.init());
  harness.runCycles(2);
  // The exact comparison also shows that the message is printed once, although two cycles have
  // run.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WalkStateProvider requires PredictedWalkState\n");
  EXPECT_TRUE(stopRequested);
  // The flag is global and would otherwise still be set for the tests that follow in this process.
  stopRequested = false;
}

TEST(WalkStateProviderTest, TestRotationYIsASquareWaveOfFiveHundredthsOfARadian)
{
  ProviderHarness harness;
  harness.fed<CurrentWalkAction>().active = true;
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  // The test signal must be off unless it is requested, so the value is checked before the request
  // is switched on.
  EXPECT_EQ(harness.get<CurrentWalkState>()->torsoRotationY, 0.);
  getDebugRequest("WalkStateProvider:testRotationY"); // registers it
  findDebugRequest("WalkStateProvider:testRotationY")->mode = 2;
  const struct
  {
    int timeMs;
    // The sign changes every 3000 ms of frame time: 12000 / 3000 = 4 and 18000 / 3000 = 6 are even
    // and give -0.05, while 15000 / 3000 = 5 is odd and gives 0.05. The cases at 14999 and 17999
    // pin the edges to the millisecond.
    double rotationY;
  } cases[] = {{12000, -0.05}, {14999, -0.05}, {15000, 0.05}, {17999, 0.05}, {18000, -0.05}};
  for(const auto& c : cases)
  {
    harness.fed<FrameInfo>().timeMs = c.timeMs;
    harness.runCycles(1);
    EXPECT_NEAR(harness.get<CurrentWalkState>()->torsoRotationY, c.rotationY, 1e-12) << c.timeMs;
  }
  // The registry is not part of the harness, so the request is switched off for later tests.
  findDebugRequest("WalkStateProvider:testRotationY")->mode = 0;
}

TEST(WalkStepPlanningRulesTest, SupportFootAfterDoubleSupportComesFromTheCoMVelocityOrTheFeet)
{
  WalkAction doubleSupport;
  doubleSupport.setDoubleSupport(Vector2<>(), 0.1);
  WalkAction leftStep;
  leftStep.setStep(0, Vector2<>(0.05, -0.1), Vector2<>(), 0.2, 0.);
  const struct
  {
    const char* name;
    const WalkAction& previous;
    // After double support a sideways velocity beyond 0.03 m/s decides, and the foot on the side
    // moved to supports. Below that the nearer foot does: with y = 0.06 and -0.04 it is the right
    // one. The two moving cases have feet that would give the opposite answer, and in the last
    // case the finished step outweighs a fast movement to the left.
    Vector2<> velocity;
    double leftY, rightY;
    int support;
  } cases[] = {
    {"slow, feet shifted left: the right foot supports", doubleSupport, Vector2<>(0.02, 0.), 0.06, -0.04, 1},
    {"slow, feet shifted right", doubleSupport, Vector2<>(0., 0.02), 0.04, -0.06, 0},
    {"moving right faster than 0.03 m/s", doubleSupport, Vector2<>(0., -0.04), 0.04, -0.06, 1},
    {"moving left", doubleSupport, Vector2<>(0.1, 0.04), 0.06, -0.04, 0},
    {"after a left step the right foot supports", leftStep, Vector2<>(0., 0.2), 0.06, -0.04, 1},
  };
  for(const auto& c : cases)
  {
    WalkState state;
    state.comVelocity = c.velocity;
    state.feet[0].translation.y = c.leftY;
    state.feet[1].translation.y = c.rightY;
    EXPECT_EQ(WalkStepPlanning::chooseSupportLeg(c.previous, state), c.support) << c.name;
  }

  // The foot that has just landed 5 cm ahead and 3 cm beside its target: the
  // next step's CoP moves 2 cm back, never sideways.
  WalkState landed;
  // The target of leftStep was (0.05, -0.1), so the foot is off by 0.05 in x and 0.03 in y.
  landed.feet[1].translation = Vector3<>(0.1, -0.07, -0.23);
  const Vector2<> correction = WalkStepPlanning::landingCorrection(leftStep, landed, 1);
  EXPECT_EQ(correction, Vector2<>(0.02, 0.));
  // The same feet give no correction after double support, since no foot has been swung towards a
  // target.
  EXPECT_EQ(WalkStepPlanning::landingCorrection(doubleSupport, landed, 1), Vector2<>());
}

TEST(WalkStepPlanningRulesTest, WalkStartLongerThanAPhaseRunsShorterAndWalkingWaits)
{
  WalkAction start;
  // A start of 0.09 s is 0.04 s longer than a phase of 0.05 s. That excess runs first, and false
  // tells the caller that walking has to wait for it.
  start.setDoubleSupport(Vector2<>(0.01, 0.02), 0.09);
  EXPECT_FALSE(WalkStepPlanning::finishWalkStart(start));
  EXPECT_NEAR(start.duration, 0.04, 1e-12);
  // Exactly one phase is no longer too long: the start keeps its duration and its CoP offset, and
  // walking may follow.
  start.setDoubleSupport(Vector2<>(0.01, 0.02), 0.05);
  EXPECT_TRUE(WalkStepPlanning::finishWalkStart(start));
  EXPECT_NEAR(start.duration, 0.05, 1e-12);
  EXPECT_EQ(start.copOffset, Vector2<>(0.01, 0.02));
}

TEST(WalkStateProviderTest, RollRateReachesItsTargetWhenTheActionHasRunOut)
{
  ProviderHarness harness;
  CurrentWalkAction& action = harness.fed<CurrentWalkAction>();
  action.active = true;
  action.walkAction.setStep(0, Vector2<>(0., -0.1), Vector2<>(), 0.2, 0.);
  // The running time equals the duration, so no time is left to spread the change over; the
  // provider must still produce a finite rate.
  action.timeActionRunning = 0.2;
  action.endState.comVelocity.y = 0.1;
  WalkRefTrajectory& reference = harness.fed<WalkRefTrajectory>();
  // The reference velocities of the two support legs differ by 0.4, and half of that, 0.2, scales
  // the target.
  reference.states[0].comVelocity.y = 0.2;
  reference.states[1].comVelocity.y = -0.2;
  harness.fed<PredictedWalkState>().supportLeg = 0;
  harness.fed<WalkStatePercept>().walkState().comVelocity = Vector2<>(0., 0.);
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  // Refers to the running module, so the getters return the current values after each further
  // cycle.
  const WalkStateProvider& provider = *harness.module<WalkStateProvider>();
  // Left support: m = -(0 + 0.1) / 2; target = -m * (0.2 + 0.2) / 2 * 0.02 * 4.
  EXPECT_NEAR(provider.getTiltRateTarget(), 0.0008, 1e-12);
  EXPECT_NEAR(provider.getTiltRate(), 0.0008, 1e-12); // no time left: all the way in one cycle
  // A new action: its first cycle takes the last end velocity (0.1) as the
  // previous one, which the target averages in from the next cycle on; with
  // 0.08 s left the rate then covers a quarter of the way.
  action.timeActionRunning = 0.;
  action.walkAction.duration = 0.1;
  harness.runCycles(1);
  EXPECT_NEAR(provider.getTiltRateTarget(), 0.0008, 1e-12);
  action.timeActionRunning = 0.02;
  harness.runCycles(1);
  // Both velocities are now 0.1, so m = -(0.1 + 0.1) / 2 = -0.1, twice the earlier value, and the
  // target doubles.
  EXPECT_NEAR(provider.getTiltRateTarget(), 0.0016, 1e-12);
  // Of the 0.1 s, 0.08 s are left, and one cycle of 0.02 s is a quarter of them: 0.0008 + 0.25 *
  // (0.0016 - 0.0008) = 0.001.
  EXPECT_NEAR(provider.getTiltRate(), 0.0008 + 0.25 * 0.0008, 1e-12);
}

TEST(WalkStateProviderTest, TorsoTakesThePerceptsTiltButNotItsYaw)
{
  // The percept's orientation carries the yaw integrated from the gyroscope; the walk's
  // torso is its tilt alone, so the feet reach the leg solver with the walk's own yaw.
  ProviderHarness harness;
  midLeftStep(harness);
  // Roll and pitch are given together with the yaw, so that taking the yaw out has to work for a
  // tilted torso.
  harness.fed<WalkStatePercept>().torso.rotation = RotationMatrix::fromRollPitchYaw(0.1, 0.05, 0.4);
  ASSERT_TRUE(harness.init());
  for(int i = 0; i < 50; ++i)
  {
    harness.runCycles(1);
    // Checked after each cycle, because a small share of the percept's yaw taken over per cycle
    // would add up.
    EXPECT_NEAR(harness.get<CurrentWalkState>()->torso.rotation.getZAngle(), 0., 1e-12) << i;
  }
  const RotationMatrix& torso = harness.get<CurrentWalkState>()->torso.rotation;
  // Without this check, a torso that ignored the percept altogether would pass as well.
  EXPECT_GT(torso.getYAngle(), 0.01); // pulled towards the percept's pitch
}

TEST(WalkStateProviderTest, FeedbackPullsTheSupportFootAndVelocityTowardsThePerceptOrNotAtAll)
{
  for(const bool feedback : {true, false})
  {
    // A new harness for each setting, destroyed at the end of the pass before the next one is
    // built.
    ProviderHarness harness;
    midLeftStep(harness); // the percept is passed through the model over no time
    PredictedWalkState& predicted = harness.fed<PredictedWalkState>();
    // Changed after midLeftStep, so the prediction now differs from the percept in the velocity;
    // the percept's own values are set next.
    predicted.comVelocity = Vector2<>(0.1, 0.);
    WalkStatePercept& percept = harness.fed<WalkStatePercept>();
    percept.feet[0].translation = Vector3<>(0.1, 0.15, -0.3);
    percept.comVelocity = Vector2<>(3., -0.2); // used as 1 m/s
    // The setting has to be in the file before init.
    harness.writeFile("config/WalkStateProvider.cfg", feedback ? "feedback=1\n" : "feedback=0\n");
    ASSERT_TRUE(harness.init());
    harness.runCycles(1);
    const WalkState& published = harness.get<CurrentWalkState>()->walkState();
    if(feedback)
    {
      // One hundredth of the difference is taken over: (0.1 - 0) * 0.01 = 0.001, and the same for
      // y, from 0.05 towards 0.15. The height keeps its predicted -0.23 although the percept says
      // -0.3.
      EXPECT_NEAR(published.feet[0].translation.x, 0.001, 1e-12);
      EXPECT_NEAR(published.feet[0].translation.y, 0.05 + 0.001, 1e-12);
      EXPECT_EQ(published.feet[0].translation.z, -0.23);
      // The percept's 3 m/s counts as 1: (1 - 0.1) * 0.01 = 0.009. Without that limit the
      // correction would be 0.029.
      EXPECT_NEAR(published.comVelocity.x, 0.1 + 0.009, 1e-12);
      EXPECT_NEAR(published.comVelocity.y, -0.002, 1e-12);
    }
    else
    {
      // Compared exactly, since without feedback the prediction must pass through unchanged.
      EXPECT_EQ(published.feet[0].translation, predicted.feet[0].translation);
      EXPECT_EQ(published.comVelocity, predicted.comVelocity);
    }
    // The percept of the swing foot still equals its prediction, so neither setting may move it.
    EXPECT_EQ(published.feet[1].translation, predicted.feet[1].translation) << feedback;
  }
}
