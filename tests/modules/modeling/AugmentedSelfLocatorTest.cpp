#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ModelingInputs.h"
#include "math/Common.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/AugmentedSelfLocator.h"
#include "modules/simulation/representations/FlagPercept.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using modelingtest::seeLandmarksFrom;
using testsupport::ModuleHarness;

// Ground truth only makes the self-localiser wait for its provider.
MODULE(LocatorTestGroundtruth)
  PROVIDES(Groundtruth)
END_MODULE

class LocatorTestGroundtruth : public LocatorTestGroundtruthBase
{
public:
  void update(Groundtruth&) override {}
};
MAKE_MODULE(LocatorTestGroundtruth)

namespace
{
const std::string locatorConfig = testsupport::mainProcessConfig({
  "LocatorTestGroundtruth Groundtruth",
  "AugmentedSelfLocator RobotPose",
  "AugmentedSelfLocator LocalRobotPose",
});

// The self-localiser with its inputs fed: player 3, no landmark in sight.
class LocatorHarness : public ModuleHarness
{
public:
  LocatorHarness() : ModuleHarness(locatorConfig)
  {
    modelingtest::fillSimulatorField(set<FieldDimensions>());
    setDefaults<FlagPercept, GoalPercept, SimSparkLinePercept, UprightVec, Odometry, JointData>();
    modelingtest::feedPlayer(*this, 3);
  }

  std::map<int, PolarObservation>& flags() { return fed<FlagPercept>().flags; }
  std::map<int, PolarObservation>& goalPosts() { return fed<GoalPercept>().polarPosts; }
  Pose2D& odometry() { return fed<Odometry>().pose; }
};

class AugmentedSelfLocatorTest : public ::testing::Test
{
protected:

  // Runs until the estimate is near the true pose; returns the cycle, or -1.
  static int cyclesUntilNear(ModuleHarness& harness, const Pose2D& truth, int maxCycles)
  {
    for(int cycle = 1; cycle <= maxCycles; ++cycle)
    {
      harness.runCycles(1);
      if(isNear(harness.get<RobotPose>()->pose, truth))
        return cycle;
    }
    return -1;
  }

  // Sees the landmarks from the pose until the estimate is there, and 20 cycles more.
  static void localiseAt(ModuleHarness& harness, const Pose2D& truth)
  {
    seeLandmarksFrom(harness, truth, 0.0);
    ASSERT_GT(cyclesUntilNear(harness, truth, 100), 0);
    harness.runCycles(20);
  }

  static bool isNear(const Pose2D& estimate, const Pose2D& truth)
  {
    return (estimate.translation - truth.translation).abs() < 0.3 &&
           std::abs(normalizeAngle(estimate.rotation - truth.rotation)) < 0.15;
  }
};

std::string describe(const Pose2D& pose)
{
  return "(" + std::to_string(pose.translation.x) + ", " + std::to_string(pose.translation.y) + ", " +
         std::to_string(pose.rotation) + ")";
}
} // namespace

TEST_F(AugmentedSelfLocatorTest, ConfidenceDecaysWithoutLandmarksAndResetsWithThem)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());

  harness.runCycles(1);
  EXPECT_DOUBLE_EQ(harness.get<RobotPose>()->confidence, 0.95);
  EXPECT_EQ(harness.get<RobotPose>()->validity, 0.0);
  harness.runCycles(9);
  EXPECT_NEAR(harness.get<RobotPose>()->confidence, 0.598737, 5e-7);

  // Two flags in view: resampling runs and the confidence is back at 1.
  harness.flags()[0] = PolarObservation{12.0f, 30.0f, -2.0f};
  harness.flags()[1] = PolarObservation{15.0f, -40.0f, -2.0f};
  harness.runCycles(1);
  const RobotPose& pose = *harness.get<RobotPose>();
  const LocalRobotPose& local = *harness.get<LocalRobotPose>();
  EXPECT_EQ(pose.confidence, 1.0);
  EXPECT_EQ(pose.validity, 0.0);
  EXPECT_EQ(local.pose, pose.pose);
  EXPECT_EQ(local.confidence, pose.confidence);
  EXPECT_EQ(local.validity, 0.0);
  // The published heading is a circular mean.
  EXPECT_GE(pose.pose.rotation, -pi);
  EXPECT_LE(pose.pose.rotation, pi);

  // Seeing one landmark keeps it at 1, losing them all decays it again.
  harness.flags().erase(1);
  harness.runCycles(3);
  EXPECT_EQ(harness.get<RobotPose>()->confidence, 1.0);
  harness.flags().clear();
  harness.runCycles(2);
  EXPECT_DOUBLE_EQ(harness.get<RobotPose>()->confidence, 0.95 * 0.95);
}

TEST_F(AugmentedSelfLocatorTest, ConvergesToTheTruePoseFromLandmarksAllAround)
{
  // Facing -170 deg, the landmarks behind the robot are seen near +-180 deg;
  // in the last pose flag 2 (-15, 10) is exactly behind, where particles on
  // either side of the true heading expect it at +179 or -179 deg and an
  // unwrapped bearing difference would be almost a full turn.
  for(const Pose2D& truth : {Pose2D(0.6, -4.0, 2.0), Pose2D(fromDegrees(-170.0), -4.0, 2.0),
                             Pose2D(fromDegrees(175.0), 8.0, -5.0), Pose2D(std::atan2(8.0, -15.0) - pi, 0.0, 2.0)})
  {
    SCOPED_TRACE(describe(truth));
    LocatorHarness harness;
    ASSERT_TRUE(harness.init());
    seeLandmarksFrom(harness, truth, 0.0);
    const int converged = cyclesUntilNear(harness, truth, 100);
    ASSERT_GT(converged, 0) << "estimate " << describe(harness.get<RobotPose>()->pose);
    for(int cycle = 0; cycle < 100; ++cycle)
    {
      harness.runCycles(1);
      ASSERT_TRUE(isNear(harness.get<RobotPose>()->pose, truth))
        << "left the pose after " << cycle << " cycles: " << describe(harness.get<RobotPose>()->pose);
      EXPECT_EQ(harness.get<RobotPose>()->confidence, 1.0);
    }
  }
}

TEST_F(AugmentedSelfLocatorTest, HeadYawTurnsTheBearings)
{
  // Same robot pose, head turned 60 deg to the left: the percepts' angles are
  // relative to the head, the estimate must not change.
  const Pose2D truth(fromDegrees(-170.0), 3.0, -6.0);
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  seeLandmarksFrom(harness, truth, fromDegrees(60.0));
  ASSERT_GT(cyclesUntilNear(harness, truth, 100), 0) << describe(harness.get<RobotPose>()->pose);
}

TEST_F(AugmentedSelfLocatorTest, FollowsOdometryBetweenLandmarkSightings)
{
  // Localised at (-4, 2, 0), then walking 1 m forward blind: the estimate moves with it.
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  ASSERT_NO_FATAL_FAILURE(localiseAt(harness, Pose2D(0.0, -4.0, 2.0)));
  harness.flags().clear();
  harness.goalPosts().clear();
  for(int step = 1; step <= 10; ++step)
  {
    harness.odometry() = Pose2D(0.0, 0.1 * step, 0.0);
    harness.runCycles(1);
  }
  EXPECT_TRUE(isNear(harness.get<RobotPose>()->pose, Pose2D(0.0, -3.0, 2.0)))
    << describe(harness.get<RobotPose>()->pose);
}

TEST_F(AugmentedSelfLocatorTest, ARobotMovedAwayFromItsParticlesIsNeverPlacedAtTheFieldCentre)
{
  // Localised at (-8, 4), then carried to (-3, 4) (a fall, a push, a referee's
  // placement): the first landmarks from there fit no particle. The estimate
  // may lag on the line between the two places, but must not jump to (0, 0),
  // 4 m off both.
  const Pose2D after(0.0, -3.0, 4.0);
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  ASSERT_NO_FATAL_FAILURE(localiseAt(harness, Pose2D(0.0, -8.0, 4.0)));

  seeLandmarksFrom(harness, after, 0.0);
  for(int cycle = 0; cycle < 100; ++cycle)
  {
    harness.runCycles(1);
    const Pose2D& estimate = harness.get<RobotPose>()->pose;
    ASSERT_GT(estimate.translation.abs(), 2.0) << "cycle " << cycle << ": " << describe(estimate);
  }
  EXPECT_TRUE(isNear(harness.get<RobotPose>()->pose, after)) << describe(harness.get<RobotPose>()->pose);
}

TEST_F(AugmentedSelfLocatorTest, MotionModelWithoutNoiseMovesEveryParticleAlongItsHeading)
{
  LocatorHarness harness;
  harness.writeFile("config/AugmentedSelfLocator.cfg", "alpha1=0\nalpha2=0\nalpha3=0\nalpha4=0\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  const AugmentedSelfLocator& locator = *harness.module<AugmentedSelfLocator>();
  ASSERT_EQ(locator.numOfParticles(), 20);
  std::vector<AugmentedSelfLocator::Particle> before;
  for(int i = 0; i < locator.numOfParticles(); ++i)
    before.push_back(locator.particle(i));

  // Unchanged odometry: nothing moves (all deviations are 0 anyway).
  harness.runCycles(1);
  for(int i = 0; i < locator.numOfParticles(); ++i)
  {
    EXPECT_EQ(locator.particle(i).x, before[static_cast<std::size_t>(i)].x);
    EXPECT_EQ(locator.particle(i).rotation, before[static_cast<std::size_t>(i)].rotation);
  }

  // The odometry frame is turned by 90 deg: 1 m along its y axis is 1 m
  // forward for the robot, followed by a quarter turn to the left.
  harness.odometry() = Pose2D(pi_2, 0.0, 0.0);
  harness.runCycles(1);
  harness.odometry() = Pose2D(pi, 0.0, 1.0);
  harness.runCycles(1);
  for(int i = 0; i < locator.numOfParticles(); ++i)
  {
    const AugmentedSelfLocator::Particle& b = before[static_cast<std::size_t>(i)];
    const AugmentedSelfLocator::Particle a = locator.particle(i);
    const double heading = b.rotation + pi_2;
    EXPECT_NEAR(a.x, b.x + std::cos(heading), 1e-9);
    EXPECT_NEAR(a.y, b.y + std::sin(heading), 1e-9);
    EXPECT_NEAR(normalizeAngle(a.rotation - (b.rotation + pi)), 0.0, 1e-9);
  }
}

TEST_F(AugmentedSelfLocatorTest, SeedMakesRunsRepeatable)
{
  const auto particlesAfterRun = [](const std::string& configFile) {
    LocatorHarness harness;
    if(!configFile.empty())
      harness.writeFile("config/AugmentedSelfLocator.cfg", configFile);
    EXPECT_TRUE(harness.init());
    // Moving blind: the spread comes from the initial draws and the motion noise.
    for(int step = 1; step <= 5; ++step)
    {
      harness.odometry() = Pose2D(0.1 * step, 0.2 * step, 0.0);
      harness.runCycles(1);
    }
    std::vector<double> values;
    const AugmentedSelfLocator& locator = *harness.module<AugmentedSelfLocator>();
    for(int i = 0; i < locator.numOfParticles(); ++i)
    {
      values.push_back(locator.particle(i).x);
      values.push_back(locator.particle(i).y);
      values.push_back(locator.particle(i).rotation);
    }
    return values;
  };
  EXPECT_EQ(particlesAfterRun(""), particlesAfterRun(""));
  EXPECT_EQ(particlesAfterRun("randomSeed=7\n"), particlesAfterRun("randomSeed=7\n"));
  EXPECT_NE(particlesAfterRun("randomSeed=7\n"), particlesAfterRun("randomSeed=8\n"));
}

TEST_F(AugmentedSelfLocatorTest, ParticleCountOutsideItsRangeIsReportedAndClamped)
{
  struct Case
  {
    const char* value;
    int particles;
    const char* message;
  };
  for(const Case& c : {Case{"0", 1, "AugmentedSelfLocator: supParticles = 0 is outside 1..10000, using 1\n"},
                       Case{"-5", 1, "AugmentedSelfLocator: supParticles = -5 is outside 1..10000, using 1\n"},
                       Case{"2000000", 10000,
                            "AugmentedSelfLocator: supParticles = 2000000 is outside 1..10000, using 10000\n"},
                       Case{"50", 50, ""}})
  {
    SCOPED_TRACE(c.value);
    LocatorHarness harness;
    harness.writeFile("config/AugmentedSelfLocator.cfg", std::string("supParticles=") + c.value + "\n");
    ASSERT_TRUE(harness.init());
    const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
    EXPECT_EQ(output, c.message);
    EXPECT_EQ(harness.module<AugmentedSelfLocator>()->numOfParticles(), c.particles);

    // Even a single particle localises and publishes finite values.
    seeLandmarksFrom(harness, Pose2D(0.0, 2.0, 3.0), 0.0);
    harness.runCycles(3);
    EXPECT_TRUE(std::isfinite(harness.get<RobotPose>()->pose.translation.x));
    EXPECT_TRUE(std::isfinite(harness.get<RobotPose>()->pose.rotation));
  }
}

TEST_F(AugmentedSelfLocatorTest, NearbyAndUnknownPerceptsDoNotBreakTheFilter)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  // A flag closer than the camera height (ground distance 0), an id without a
  // landmark, and a post straight ahead.
  harness.flags()[0] = PolarObservation{0.3f, 10.0f, -60.0f};
  harness.flags()[7] = PolarObservation{5.0f, 0.0f, 0.0f};
  harness.goalPosts()[-1] = PolarObservation{5.0f, 0.0f, 0.0f};
  harness.goalPosts()[1] = PolarObservation{3.0f, 0.0f, -5.0f};
  harness.runCycles(20);
  const RobotPose& pose = *harness.get<RobotPose>();
  EXPECT_TRUE(std::isfinite(pose.pose.translation.x));
  EXPECT_TRUE(std::isfinite(pose.pose.translation.y));
  EXPECT_TRUE(std::isfinite(pose.pose.rotation));
  EXPECT_EQ(pose.confidence, 1.0);
}

TEST(AugmentedSelfLocatorPoseFromTwoObservations, IntersectionChoiceAndFailures)
{
  using Observation = AugmentedSelfLocator::Observation;
  using Particle = AugmentedSelfLocator::Particle;
  const double l = 15.0, w = 10.0;
  const auto observation = [](double lx, double ly, double distance, double bearing) {
    return Observation{Vector2<>(lx, ly), distance, bearing};
  };
  // Flags (L, W) and (L, -W) seen from (10, 0): both 5 * sqrt(5) away. The
  // mirror candidate (20, 0) lies outside the field.
  const double r = std::sqrt(125.0);
  Particle p{};
  ASSERT_TRUE(AugmentedSelfLocator::poseFromTwoObservations(observation(l, w, r, pi_4), observation(l, -w, r, -pi_4),
                                                            l, w, Vector2<>(0.0, 0.0), 0.0, p));
  EXPECT_NEAR(p.x, 10.0, 1e-9);
  EXPECT_NEAR(p.y, 0.0, 1e-9);
  EXPECT_NEAR(p.rotation, std::atan2(10.0, 5.0) - pi_4, 1e-9);

  // Flags (L, W) and (-L, -W) lie on a diagonal, so both intersections can
  // be in the field: the one nearer the current estimate wins.
  const Vector2<> f0(l, w), f3(-l, -w), robot(0.0, 5.0), mirror(60.0 / 13.0, 40.0 / 13.0 - 5.0);
  const Observation seenFirst = observation(f0.x, f0.y, (f0 - robot).abs(), 0.0);
  const Observation seenSecond = observation(f3.x, f3.y, (f3 - robot).abs(), 0.0);
  for(const Vector2<>& estimate : {robot, mirror, Vector2<>(-1.0, 6.0), Vector2<>(5.0, -3.0)})
  {
    const Vector2<>& expected = (estimate - robot).abs() < (estimate - mirror).abs() ? robot : mirror;
    ASSERT_TRUE(AugmentedSelfLocator::poseFromTwoObservations(seenFirst, seenSecond, l, w, estimate, 0.0, p));
    EXPECT_NEAR(p.x, expected.x, 1e-9);
    EXPECT_NEAR(p.y, expected.y, 1e-9);
  }

  // Circles that do not meet, one inside the other, and concentric ones.
  struct Failure
  {
    const char* what;
    Observation first, second;
  };
  for(const Failure& f : {Failure{"too far apart", observation(l, w, 3.0, 0.0), observation(l, -w, 3.0, 0.0)},
                          Failure{"one inside the other", observation(l, w, 30.0, 0.0), observation(l, -w, 5.0, 0.0)},
                          Failure{"same landmark, same distance", observation(l, w, 5.0, 0.0), observation(l, w, 5.0, 0.0)},
                          Failure{"same landmark, other distance", observation(l, w, 5.0, 0.0), observation(l, w, 6.0, 0.0)},
                          Failure{"both candidates far outside", observation(l, w, 40.0, 0.0), observation(l, -w, 40.0, 0.0)}})
  {
    SCOPED_TRACE(f.what);
    EXPECT_FALSE(AugmentedSelfLocator::poseFromTwoObservations(f.first, f.second, l, w, Vector2<>(), 0.0, p));
  }

  // Touching circles: a single point, found despite rounding.
  ASSERT_TRUE(AugmentedSelfLocator::poseFromTwoObservations(observation(l, w, 10.0, 0.0), observation(l, -w, 10.0, 0.0),
                                                            l, w, Vector2<>(), 0.0, p));
  EXPECT_NEAR(p.x, l, 1e-6);
  EXPECT_NEAR(p.y, 0.0, 1e-6);
}
