/*
 * Runs the agent locator on fed head sightings and checks the opponents it lists, the state of its
 * filters and its console output. A test builds a LocatorHarness, changes its inputs where needed,
 * calls init() and then steps it with cycle(), which moves the time on, runs the module and
 * compares the two published lists. Sightings stay fed until a test replaces or clears them, so
 * repeated cycles see the same head again. The filters keep their state between cycles, so a
 * result depends on the cycles already run in that harness.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ModelingInputs.h"
#include "math/Common.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/AgentLocator.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using modelingtest::headOf;
using testsupport::ModuleHarness;
using Robot = OtherRobotsData::Robot;

namespace
{
// The agent locator with its inputs fed: player 2 at the origin, time 0, nothing in sight.
class LocatorHarness : public ModuleHarness
{
public:
  LocatorHarness()
    : ModuleHarness(testsupport::mainProcessConfig({"AgentLocator OtherRobots", "AgentLocator LocalOtherRobots"}))
  {
    setDefaults<RobotPartPercept, Odometry, JointData, FrameInfo, Groundtruth>();
    modelingtest::setTimeMs(*this, 0);
    modelingtest::feedPlayer(*this, 2);
    modelingtest::feedRobotPose(*this);
  }

  // Counts on from the fed time, so the first cycle of a new harness runs at 20 ms, not at 0.
  void nextFrame() { modelingtest::setTimeMs(*this, fed<FrameInfo>().timeMs + 20); }
  std::vector<RobotPartPerceptPart>& opponentParts() { return fed<RobotPartPercept>().opponents; }
};

class AgentLocatorTest : public ::testing::Test
{
protected:
  // One cycle 20 ms later; returns what it printed. Both outputs must carry
  // the same opponents and no teammates.
  static std::string cycle(LocatorHarness& harness)
  {
    harness.nextFrame();
    const std::string printed = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
    const OtherRobots& shared = *harness.get<OtherRobots>();
    const LocalOtherRobots& local = *harness.get<LocalOtherRobots>();
    EXPECT_TRUE(shared.teammates.empty());
    EXPECT_TRUE(local.teammates.empty());
    EXPECT_EQ(shared.opponents.size(), local.opponents.size());
    // The size check above does not end the function when it fails, so the loop is bounded by both
    // lists and cannot index past the shorter one.
    for(std::size_t i = 0; i < shared.opponents.size() && i < local.opponents.size(); ++i)
    {
      EXPECT_EQ(shared.opponents[i].unum, local.opponents[i].unum);
      EXPECT_EQ(shared.opponents[i].pose, local.opponents[i].pose);
      EXPECT_EQ(shared.opponents[i].relativePose, local.opponents[i].relativePose);
      EXPECT_EQ(shared.opponents[i].upright.z, local.opponents[i].upright.z);
      if(i > 0)
      {
        // Strictly rising numbers mean that the list is sorted by player number and holds no
        // player twice.
        EXPECT_LT(shared.opponents[i - 1].unum, shared.opponents[i].unum);
      }
    }
    return printed;
  }
};
} // namespace

TEST_F(AgentLocatorTest, FirstSightingOfAHeadTwoMetresAhead)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  // A cycle without sightings must print nothing, and it leaves the opponent list empty.
  EXPECT_EQ(cycle(harness), "");
  EXPECT_TRUE(harness.get<OtherRobots>()->opponents.empty());

  harness.opponentParts() = {headOf(3, 2.f)};
  // One measurement moves the estimate only part of the way: the head is 2 m away, but x is 1.5255
  // after the first cycle. Other tests therefore run 100 or 200 cycles before they compare with
  // the true position.
  EXPECT_EQ(cycle(harness), "1.5255 0.0255 0.378\n");
  const OtherRobots& robots = *harness.get<OtherRobots>();
  ASSERT_EQ(robots.opponents.size(), 1u);
  const Robot& robot = robots.opponents[0];
  EXPECT_EQ(robot.unum, 3);
  EXPECT_NEAR(robot.pose.translation.x, 1.5255, 1e-12);
  EXPECT_NEAR(robot.pose.translation.y, 0.0255, 1e-12);
  EXPECT_EQ(robot.pose.rotation, 0.0);
  // Relative and field pose coincide here only because the robot stands at the origin without
  // rotation.
  EXPECT_EQ(robot.relativePose, robot.pose);
  EXPECT_EQ(robot.upright, Vector3<>(0.0, 0.0, 0.5));
  EXPECT_EQ(robot.reservedPose, Pose2D());
  EXPECT_EQ(robot.confidence, 1.0);
  // The filter state is indexed from 1. Entries 4 and 5 are the velocity in x and y that carries
  // the unseen opponent in the loop below.
  const PartEkf& filter = harness.module<AgentLocator>()->track(3).filter;
  EXPECT_NEAR(filter.x(4), 0.5745, 1e-12);
  EXPECT_NEAR(filter.x(5), 0.0745, 1e-12);
  EXPECT_NEAR(filter.x(6), 0.192, 1e-12);

  // Out of sight it stays listed; with the robot standing still its relative
  // position moves by its velocity over 20 ms per cycle, its field position stays.
  harness.opponentParts().clear();
  // Each unseen cycle adds 0.02 * 0.5745 = 0.01149 m to the relative x, giving 1.53699 after the
  // first and 1.58295 after the fifth.
  for(int i = 1; i <= 5; ++i)
  {
    cycle(harness);
    const Robot& kept = harness.get<OtherRobots>()->opponents.at(0);
    EXPECT_NEAR(kept.relativePose.translation.x, 1.5255 + i * 0.02 * 0.5745, 1e-12);
    EXPECT_NEAR(kept.relativePose.translation.y, 0.0255 + i * 0.02 * 0.0745, 1e-12);
    EXPECT_NEAR(kept.pose.translation.x, 1.5255, 1e-12);
    EXPECT_EQ(kept.confidence, 1.0);
  }
}

TEST_F(AgentLocatorTest, OnlyHeadsOfPlayerNumbersOneToElevenAreTracked)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  RobotPartPerceptPart arm = headOf(5, 1.f);
  arm.kind = RobotPartPerceptPart::leftLowerArm;
  RobotPartPerceptPart foot = headOf(6, 1.f);
  foot.kind = RobotPartPerceptPart::rightFoot;
  // Of the eight parts only the heads of 11 and 1 may pass: 0, 12, -1 and 1000000 lie outside the
  // number range, and players 5 and 6 show an arm and a foot. Feeding 11 before 1 also proves that
  // the output order does not follow the input order.
  harness.opponentParts() = {headOf(11, 3.f), headOf(0, 1.f),     headOf(12, 1.f), headOf(-1, 1.f),
                            headOf(1000000, 1.f), headOf(1, 4.f), arm,             foot};
  const std::string printed = cycle(harness);
  const auto& opponents = harness.get<OtherRobots>()->opponents;
  ASSERT_EQ(opponents.size(), 2u);
  EXPECT_EQ(opponents[0].unum, 1);
  EXPECT_EQ(opponents[1].unum, 11);
  // One line per listed opponent, from the update of LocalOtherRobots only.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
}

TEST_F(AgentLocatorTest, HeadRotationAndOwnPoseGiveTheMeasurementAndFieldPosition)
{
  // Head turned left by 90 degrees: a head seen straight ahead of the camera
  // lies to the robot's left. The robot stands at (2, 1) facing -x.
  LocatorHarness harness;
  modelingtest::turnHead(harness, pi_2);
  modelingtest::placeRobot(harness, Pose2D(pi, 2.0, 1.0));
  ASSERT_TRUE(harness.init());
  harness.opponentParts() = {headOf(7, 2.f)};
  // 100 cycles are 2 s of fed time, enough for the filter to settle within 1 cm.
  for(int i = 0; i < 100; ++i)
    cycle(harness);
  const Robot& robot = harness.get<OtherRobots>()->opponents.at(0);
  EXPECT_NEAR(robot.relativePose.translation.x, 0.0, 0.01);
  EXPECT_NEAR(robot.relativePose.translation.y, 2.0, 0.01);
  // The relative position (0, 2), turned by pi, becomes (0, -2); added to the robot's (2, 1) it
  // gives (2, -1).
  EXPECT_NEAR(robot.pose.translation.x, 2.0, 0.01);
  EXPECT_NEAR(robot.pose.translation.y, -1.0, 0.01);
  EXPECT_NEAR(harness.module<AgentLocator>()->track(7).filter.x(3), 0.47, 0.01);

  // A head on the ground (seen 0.47 m below the camera) is reported lying.
  modelingtest::turnHead(harness, 0.0);
  // The fourth argument tilts the sighting down by atan(0.47 / 2), about 13.2 degrees. Player 7
  // keeps its filter from the first half of the test, so the estimate has to travel down from 0.47
  // before the sign of upright changes.
  harness.opponentParts() = {headOf(7, 2.f, 0.f, static_cast<float>(toDegrees(-std::atan2(0.47, 2.0))))};
  for(int i = 0; i < 100; ++i)
    cycle(harness);
  EXPECT_EQ(harness.get<OtherRobots>()->opponents.at(0).upright.z, -0.5);
}

TEST_F(AgentLocatorTest, AnUnseenOpponentIsCarriedWithTheOdometry)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  harness.opponentParts() = {headOf(4, 3.f, 20.f)};
  for(int i = 0; i < 200; ++i)
    cycle(harness);
  harness.opponentParts().clear();
  // One unseen cycle comes first, so that velocity and position are read from a state to which no
  // further measurement is added.
  cycle(harness);
  const AgentLocator& locator = *harness.module<AgentLocator>();
  const Vector2<> velocity(locator.track(4).filter.x(4), locator.track(4).filter.x(5));
  const Vector2<> before = harness.get<OtherRobots>()->opponents.at(0).relativePose.translation;

  // The robot turns by 0.5 rad and steps 0.2 m ahead in its old frame.
  harness.fed<Odometry>().pose = Pose2D(0.5, 0.2, 0.0);
  cycle(harness);
  // The step is taken off in the old frame, then the turn is undone, and the velocity is added
  // last without being turned itself. The odometry was at its default before, so the whole fed
  // pose counts as the movement of this one cycle.
  const Vector2<> expected = (before - Vector2<>(0.2, 0.0)).rotate(-0.5) + velocity * 0.02;
  const Vector2<> after = harness.get<OtherRobots>()->opponents.at(0).relativePose.translation;
  EXPECT_NEAR(after.x, expected.x, 1e-9);
  EXPECT_NEAR(after.y, expected.y, 1e-9);
}

TEST_F(AgentLocatorTest, FiltersStayFiniteOnOutliersAndLongAbsence)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const AgentLocator& locator = *harness.module<AgentLocator>();
  // Infinite distance, NaN distance, infinite angle and a finite but absurd 1000 km. All four hit
  // the same filter, so damage left by one would still show in the next round.
  for(const RobotPartPerceptPart& outlier : {headOf(2, inf), headOf(2, nan), headOf(2, 3.f, inf), headOf(2, 1e6f)})
  {
    // A normal sighting goes first, so that the outlier meets a filter already in use.
    harness.opponentParts() = {headOf(2, 3.f)};
    cycle(harness);
    harness.opponentParts() = {outlier};
    cycle(harness);
    for(std::size_t i = 1; i <= 6; ++i)
      EXPECT_TRUE(std::isfinite(locator.track(2).filter.x(i)));
  }
  // Ten minutes out of sight.
  harness.opponentParts().clear();
  // Captures once around all 30000 cycles (600 s at 20 ms) and leaves out the list checks that
  // cycle() would make every time.
  ModuleHarness::captureOutput([&] {
    for(int i = 0; i < 30000; ++i)
    {
      harness.nextFrame();
      harness.runCycles(1);
    }
  });
  for(std::size_t i = 1; i <= 6; ++i)
  {
    EXPECT_TRUE(std::isfinite(locator.track(2).filter.x(i)));
    // The diagonal of P holds the variances, which must not overflow while no measurement corrects
    // the filter.
    EXPECT_TRUE(std::isfinite(locator.track(2).filter.getP()(i, i)));
  }
  // Seen again, it is found at once.
  harness.opponentParts() = {headOf(2, 3.f)};
  cycle(harness);
  // Unlike the first sighting, which stopped at 1.5255 of 2 m, a single measurement now has to
  // bring x within 1 cm of the 3 m.
  EXPECT_NEAR(harness.get<OtherRobots>()->opponents.at(0).relativePose.translation.x, 3.0, 0.01);
}
