// The parametric gait: its curves, speed limits, leg solver and the walking
// cycle as the module runs it.

#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/motion/ParametricGaitEngine/ParametricGaitEngine.h"
#include "modules/motion/ParametricGaitEngine/PhaseTrajectory.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "framework/StopFlag.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// --- Curves ---

double curve(InterpolationShape shape, double x)
{
  return PhaseTrajectory::interpolate(shape, PhasePoint{0., 0.}, PhasePoint{1., 1.}, x);
}

TEST(PhaseTrajectory, ShapesRunFromTheFirstPointToTheSecond)
{
  using S = InterpolationShape;
  for(S shape : {S::linear, S::halfSineClose, S::halfSineOpen, S::sine, S::quarterCircleClose,
                 S::quarterCircleOpen, S::arcSineClose, S::arcSineOpen})
  {
    EXPECT_NEAR(curve(shape, 0.), 0., 1e-12) << static_cast<int>(shape);
    EXPECT_NEAR(curve(shape, 1.), 1., 1e-12) << static_cast<int>(shape);
  }
  EXPECT_NEAR(curve(S::sine, 0.5), 0.5, 1e-12);
  EXPECT_NEAR(curve(S::halfSineOpen, 0.5), std::sin(M_PI / 4.), 1e-12);
  EXPECT_NEAR(curve(S::quarterCircleOpen, 0.5), 1. - std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(curve(S::arcSineOpen, 0.5), 2. / 3., 1e-12);
  // The sigmoid is not renormalised.
  EXPECT_NEAR(curve(S::sigmoid, 0.), 0.0019, 1e-4);
  EXPECT_NEAR(curve(S::sigmoid, 1.), 0.9981, 1e-4);
  EXPECT_NEAR(curve(S::sigmoid, 0.5), 0.5, 1e-12);
  // Between points of one phase the start point's value holds.
  EXPECT_EQ(PhaseTrajectory::interpolate(S::linear, PhasePoint{0.3, 2.}, PhasePoint{0.3, 5.}, 0.3), 2.);
}

TEST(PhaseTrajectory, AnUnknownShapeGivesZeroAndTheOffsetWrapsOnce)
{
  const PhasePoint points[3] = {{0., 10.}, {0.5, 20.}, {1., 10.}};
  const InterpolationShape unknown[2] = {static_cast<InterpolationShape>(9), static_cast<InterpolationShape>(9)};
  EXPECT_EQ(PhaseTrajectory(2, points, unknown, 0.)(0.25), 0.);

  const InterpolationShape linear[2] = {InterpolationShape::linear, InterpolationShape::linear};
  EXPECT_DOUBLE_EQ(PhaseTrajectory(2, points, linear, 0.)(0.25), 15.);
  EXPECT_DOUBLE_EQ(PhaseTrajectory(2, points, linear, 0.25)(0.25), 20.); // leads by a quarter
  EXPECT_DOUBLE_EQ(PhaseTrajectory(2, points, linear, 0.5)(0.75), 15.);  // 1.25 wraps to 0.25
  EXPECT_DOUBLE_EQ(PhaseTrajectory(2, points, linear, -0.5)(0.25), 15.); // -0.25 wraps to 0.75
}

// --- Speed ellipse ---

TEST(ParametricGaitSpeed, RequestsAreLimitedToTheEllipse)
{
  struct Case
  {
    Pose2D request;
    Pose2D expected;
    double tolerance;
  };
  for(const Case& c : {Case{Pose2D(0., 2000., 0.), Pose2D(0., 1500., 0.), 1e-9},
                       Case{Pose2D(0., 1000., 400.), Pose2D(0., 960.28, 384.11), 0.01},
                       Case{Pose2D(1., 1000., 400.), Pose2D(1., 959.84, 383.95), 0.01},
                       Case{Pose2D(0., 300., 100.), Pose2D(0., 300., 100.), 0.},      // inside: unchanged
                       Case{Pose2D(0., -2000., 0.), Pose2D(0., -1500., 0.), 1e-9},
                       Case{Pose2D(0., 0., -900.), Pose2D(0., 0., -500.), 1e-9},      // sideways only
                       Case{Pose2D(3000., 0., 0.), Pose2D(1500., 0., 0.), 1e-9},       // on the ellipse: unchanged
                       Case{Pose2D(1000., 1000., 0.), Pose2D(1000., 500., 0.), 1e-9},  // the rotation takes a share
                       Case{Pose2D(1500., 100., 0.), Pose2D(1500., 0.001, 0.), 1e-9},  // ... or all of it
                       Case{Pose2D(-1500., -100., 0.), Pose2D(-1500., -0.001, 0.), 1e-9}})
  {
    const Pose2D limited = ParametricGaitEngine::limitSpeed(c.request, 1500., 500., 1500.);
    EXPECT_NEAR(limited.translation.x, c.expected.translation.x, c.tolerance) << c.request.translation.x;
    EXPECT_NEAR(limited.translation.y, c.expected.translation.y, c.tolerance) << c.request.translation.y;
    EXPECT_NEAR(limited.rotation, c.expected.rotation, c.tolerance) << c.request.rotation;
  }
}

// --- Leg solver ---

TEST(ParametricGaitLeg, TheRestPoseBendsTheKneesSymmetricallyAndOutOfReachStraightens)
{
  const ParametricGaitEngine::LegDimensions dims{33.25, 78., 135., 77.65};
  double left[6], right[6];
  ParametricGaitEngine::legJoints(true, Vector3<>(0., 45., -222.807), 0., 0., 0.03, dims, left);
  ParametricGaitEngine::legJoints(false, Vector3<>(0., -45., -222.807), 0., 0., 0.03, dims, right);
  EXPECT_LT(left[3], -0.1); // a bent knee is negative
  EXPECT_NEAR(left[2] - 0.03 + left[3] + left[4], 0., 1e-9); // the foot stays level under the tilt-free body
  for(int i = 0; i < 6; ++i)
    EXPECT_NEAR(left[i], (i == 1 || i == 5 ? -1. : 1.) * right[i], 1e-12) << i;
  EXPECT_GT(left[1], 0.); // the foot 6 mm outside the hip: the leg rolls out
  EXPECT_NEAR(left[1], -left[5], 1e-12);

  // Hip to ankle: the knee and hip angles of a triangle with sides 135, 77.65
  // and the distance, here 150 mm straight down.
  double leg[6];
  ParametricGaitEngine::legJoints(true, Vector3<>(0., 39., -183.25), 0.2, 0., 0., dims, leg);
  const double expectedKnee = M_PI - std::acos((77.65 * 77.65 + 135. * 135. - 150. * 150.) / (2. * 135. * 77.65));
  EXPECT_NEAR(leg[3], -expectedKnee, 1e-9);
  EXPECT_EQ(leg[0], 0.2);
  EXPECT_NEAR(leg[1], 0., 1e-12);

  ParametricGaitEngine::legJoints(true, Vector3<>(0., 39., -400.), 0., 0., 0., dims, leg);
  EXPECT_EQ(leg[3], 0.);
  EXPECT_EQ(leg[2], 0.); // straight down, no hip angle either
}

// --- The module ---

class ParametricGaitEngineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness.set<FrameInfo>().timeMs = 10000;
    harness.setDefaults<MotionRequest, SpecialActionsOutput>();
    harness.set<UprightVec>().vec = Vector3<>(0., 0., 1.);
    harness.set<Odometry>().pose = Pose2D(0.); // the heading
  }

  std::string cycleAt(int timeMs)
  {
    harness.fed<FrameInfo>().timeMs = timeMs;
    harness.fed<FrameInfo>().time = timeMs / 1000.;
    return ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  }

  void requestWalk(double x, double y, double rotation)
  {
    harness.fed<MotionRequest>().motion = MotionId::WALK;
    harness.fed<MotionRequest>().walkRequest = Pose2D(rotation, x, y);
  }

  const WalkingEngineOutput& output() const { return *harness.get<WalkingEngineOutput>(); }

  static int count(const std::string& text, const std::string& what)
  {
    int n = 0;
    for(std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  ModuleHarness harness{"[main]\nParametricGaitEngine WalkingEngineOutput\n"};
};

TEST_F(ParametricGaitEngineTest, LogsEveryWalkingCycleAndResetsOnlyWhenTheWalkRestarts)
{
  harness.enableLog(true);
  ASSERT_TRUE(harness.init());
  requestWalk(300., 0., 0.);
  const char* walking = "[ParametricGaitEngine] walk request, walking active";
  const char* reset = "[ParametricGaitEngine] reset times and speed";
  struct Step
  {
    int timeMs;
    bool walk;
    bool special;
    int resets;
  };
  // First cycle, steady walking, a cycle without request, a special action,
  // a 150 ms gap and a gap of exactly 100 ms.
  for(const Step& s : {Step{10000, true, false, 1}, Step{10020, true, false, 0}, Step{10040, true, false, 0},
                       Step{10060, false, false, 0}, Step{10080, true, false, 1}, Step{10100, true, true, 0},
                       Step{10120, true, false, 1}, Step{10270, true, false, 1}, Step{10370, true, false, 0}})
  {
    harness.fed<MotionRequest>().motion = s.walk ? MotionId::WALK : MotionId::STAND;
    harness.fed<SpecialActionsOutput>().active = s.special;
    const std::string printed = cycleAt(s.timeMs);
    EXPECT_EQ(count(printed, walking), s.walk ? 1 : 0) << s.timeMs << ": " << printed;
    EXPECT_EQ(count(printed, reset), s.resets) << s.timeMs << ": " << printed;
    EXPECT_EQ(output().active, s.walk) << s.timeMs;
  }
}

TEST_F(ParametricGaitEngineTest, SpeedRampsUpAndDecaysAndTheFeetRestOnceItIsGone)
{
  ASSERT_TRUE(harness.init());
  requestWalk(1000., 0., 0.);
  cycleAt(10000);
  EXPECT_EQ(output().speed.translation.x, 0.); // the restart cycle covers no time
  cycleAt(10020);
  EXPECT_NEAR(output().speed.translation.x, 16., 1e-9); // 800 mm/s per s for 20 ms
  cycleAt(10090);
  EXPECT_NEAR(output().speed.translation.x, 16. + 56., 1e-9);

  requestWalk(0., 0., 0.);
  cycleAt(10110);
  EXPECT_NEAR(output().speed.translation.x, 72. - 16., 1e-9);
  for(int t = 10130; t <= 10190; t += 20)
    cycleAt(t);
  EXPECT_NEAR(output().speed.translation.x, 0., 1e-9);

  // At rest: both feet at the origin pose under the untilted body.
  const ParametricGaitEngine::LegDimensions dims{33.25, 78., 135., 77.65};
  double left[6], right[6];
  ParametricGaitEngine::legJoints(true, Vector3<>(0., 45., -222.807), 0., 0., 0.03, dims, left);
  ParametricGaitEngine::legJoints(false, Vector3<>(0., -45., -222.807), 0., 0., 0.03, dims, right);
  for(int i = 0; i < 6; ++i)
  {
    EXPECT_FLOAT_EQ(output().joints[10 + i].angle, static_cast<float>(left[i])) << i;
    EXPECT_FLOAT_EQ(output().joints[16 + i].angle, static_cast<float>(right[i])) << i;
  }
  EXPECT_FLOAT_EQ(output().joints[2].angle, static_cast<float>(-M_PI / 2.)); // arms hang with the feet at x 0
  EXPECT_FLOAT_EQ(output().joints[3].angle, 0.2f);
  EXPECT_FLOAT_EQ(output().joints[7].angle, -0.2f);
}

TEST_F(ParametricGaitEngineTest, PhaseFollowsTheClockAndLiftsTheSwingingFoot)
{
  ASSERT_TRUE(harness.init());
  // Turning on the spot: at phase 0.25 both step curves cross 0 (no yaw), the
  // left foot is on its lifted plateau (25 mm), the right one on the way
  // down from its 0.5 mm support lift, and the body rests over the right
  // foot.
  requestWalk(0., 0., 0.5);
  for(int t = 10000; t <= 10400; t += 20) // 400 ms into a 320 ms cycle
    cycleAt(t);
  EXPECT_NEAR(output().speed.rotation, 0.5, 1e-12);

  const ParametricGaitEngine::LegDimensions dims{33.25, 78., 135., 77.65};
  const double shift = -(45. - 39.6322);
  double left[6], right[6];
  ParametricGaitEngine::legJoints(true, Vector3<>(0., 45., -222.807 + 25.), 0., shift, 0.03, dims, left);
  ParametricGaitEngine::legJoints(false, Vector3<>(0., -45., -222.807 + 0.5 - 0.5 / 3.), 0., shift, 0.03, dims, right);
  for(int i = 0; i < 6; ++i)
  {
    EXPECT_NEAR(output().joints[10 + i].angle, left[i], 1e-6) << i;
    EXPECT_NEAR(output().joints[16 + i].angle, right[i], 1e-6) << i;
  }
}

TEST_F(ParametricGaitEngineTest, OdometryFollowsTheHeadingAndSkipsLongGaps)
{
  ASSERT_TRUE(harness.init());
  requestWalk(500., 0., 0.);
  cycleAt(10000);
  EXPECT_EQ(output().accumulatedOdometry.translation.x, 0.); // more than 50 ms since the last step
  EXPECT_EQ(output().odometryTime, 10000u);
  cycleAt(10020);
  const double v = output().speed.translation.x;
  const double k = static_cast<double>(0.00066f);
  EXPECT_NEAR(output().accumulatedOdometry.translation.x, k * v * 0.02, 1e-12);

  harness.fed<Odometry>().pose = Pose2D(M_PI / 2.);
  const double x = output().accumulatedOdometry.translation.x;
  cycleAt(10040);
  const double v2 = output().speed.translation.x;
  EXPECT_NEAR(output().accumulatedOdometry.translation.x, x, 1e-12);
  EXPECT_NEAR(output().accumulatedOdometry.translation.y, k * v2 * 0.02, 1e-12);
  EXPECT_EQ(output().accumulatedOdometry.rotation, 0.);

  // Without walking the odometry and the joints hold, and the output says so.
  const WalkingEngineOutput before = output();
  harness.fed<MotionRequest>().motion = MotionId::STAND;
  cycleAt(10060);
  EXPECT_FALSE(output().active);
  EXPECT_EQ(output().accumulatedOdometry.translation.y, before.accumulatedOdometry.translation.y);
  EXPECT_EQ(output().joints[13].angle, before.joints[13].angle);
  EXPECT_TRUE(output().isLeavingPossible);
  EXPECT_EQ(output().positionInWalkCycle, -1.f);
}

TEST_F(ParametricGaitEngineTest, WritesItsThirtySixKeys)
{
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  harness.stop();
  const std::string file = harness.readFile("config/ParametricGaitEngine.cfg");
  EXPECT_EQ(count(file, "="), 36) << file;
  EXPECT_NE(file.find("STEP_DURATION=320\n"), std::string::npos) << file;
  EXPECT_NE(file.find("maxSpeedChangeRotation=10\n"), std::string::npos) << file;
}

TEST_F(ParametricGaitEngineTest, RefusesACycleShorterThanOneMillisecond)
{
  harness.writeFile("config/ParametricGaitEngine.cfg", "STEP_DURATION=0.5\n");
  ASSERT_TRUE(harness.init());
  requestWalk(300., 0., 0.);
  const std::string printed = cycleAt(10000);
  EXPECT_NE(printed.find("ParametricGaitEngine: STEP_DURATION must be at least 1 ms (config/ParametricGaitEngine.cfg)"),
            std::string::npos) << printed;
  EXPECT_TRUE(stopRequested.load());
  stopRequested = false;
  EXPECT_EQ(output().speed.translation.x, 0.); // and it does not walk
  EXPECT_FALSE(output().active);
}
} // namespace
