#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ModelingInputs.h"
#include "math/Common.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/NaiveAgentLocator.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using modelingtest::part;
using modelingtest::turnHead;
using testsupport::ModuleHarness;
using Robot = OtherRobotsData::Robot;

namespace
{
const std::string locatorConfig = testsupport::mainProcessConfig({
  "NaiveAgentLocator OtherRobots",
  "NaiveAgentLocator LocalOtherRobots",
});

// The agent locator with its inputs fed: player 3 at the origin, time 0, nothing in sight.
class LocatorHarness : public ModuleHarness
{
public:
  LocatorHarness() : ModuleHarness(locatorConfig)
  {
    setDefaults<RobotPartPercept, Odometry, JointData, FrameInfo>();
    modelingtest::setTime(*this, 0.0);
    modelingtest::feedPlayer(*this, 3);
    modelingtest::feedRobotPose(*this);
  }

  double time() { return fed<FrameInfo>().time; }
  void setTime(double seconds) { modelingtest::setTime(*this, seconds); }
  std::vector<RobotPartPerceptPart>& teammateParts() { return fed<RobotPartPercept>().teammates; }
  std::vector<RobotPartPerceptPart>& opponentParts() { return fed<RobotPartPercept>().opponents; }
  Pose2D& odometry() { return fed<Odometry>().pose; }
};

class NaiveAgentLocatorTest : public ::testing::Test
{
protected:
  // Runs one cycle 20 ms later and checks that both representations agree.
  static void cycle(LocatorHarness& harness)
  {
    harness.setTime(harness.time() + 0.02);
    harness.runCycles(1);
    const OtherRobots& shared = *harness.get<OtherRobots>();
    const LocalOtherRobots& local = *harness.get<LocalOtherRobots>();
    ASSERT_EQ(shared.teammates.size(), local.teammates.size());
    ASSERT_EQ(shared.opponents.size(), local.opponents.size());
    for(std::size_t i = 0; i < shared.opponents.size(); ++i)
    {
      EXPECT_EQ(shared.opponents[i].unum, local.opponents[i].unum);
      EXPECT_EQ(shared.opponents[i].pose, local.opponents[i].pose);
      EXPECT_EQ(shared.opponents[i].confidence, local.opponents[i].confidence);
    }
  }

  static const std::vector<Robot>& opponents(ModuleHarness& harness) { return harness.get<OtherRobots>()->opponents; }
  static const std::vector<Robot>& teammates(ModuleHarness& harness) { return harness.get<OtherRobots>()->teammates; }
};
} // namespace

TEST_F(NaiveAgentLocatorTest, NewRobotApproachesItsPlaceAndFadesOutWhenUnseen)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  harness.opponentParts() = {part(7, RobotPartPerceptPart::head, 2.f)};
  for(double expectedX : {1.0, 1.5, 1.75})
  {
    cycle(harness);
    ASSERT_EQ(opponents(harness).size(), 1u);
    const Robot& robot = opponents(harness)[0];
    EXPECT_EQ(robot.unum, 7);
    EXPECT_NEAR(robot.pose.translation.x, expectedX, 1e-4);
    EXPECT_NEAR(robot.pose.translation.y, 0.0, 1e-9);
    EXPECT_EQ(robot.pose.rotation, 0.0);
    EXPECT_EQ(robot.upright.z, 0.5);
    EXPECT_EQ(robot.confidence, 1.0);
    EXPECT_EQ(robot.relativePose, Pose2D());
    EXPECT_EQ(robot.reservedPose, Pose2D());
  }
  EXPECT_TRUE(teammates(harness).empty());

  // Out of sight: 3.9 s later still listed, from 4 s on not.
  const double lastSeen = harness.time();
  harness.opponentParts().clear();
  harness.setTime(lastSeen + 3.9 - 0.02);
  cycle(harness);
  ASSERT_EQ(opponents(harness).size(), 1u);
  EXPECT_NEAR(opponents(harness)[0].confidence, 1.0 / 4.9, 1e-9);
  harness.setTime(lastSeen + 4.0 - 0.02);
  cycle(harness);
  EXPECT_TRUE(opponents(harness).empty());
  cycle(harness);
  EXPECT_TRUE(opponents(harness).empty());

  // Seen again: listed at once, with the track it kept (the smoothed place
  // went on halving its distance to the unchanged measurement: 7 cycles).
  harness.opponentParts() = {part(7, RobotPartPerceptPart::head, 2.f)};
  cycle(harness);
  ASSERT_EQ(opponents(harness).size(), 1u);
  EXPECT_EQ(opponents(harness)[0].confidence, 1.0);
  EXPECT_NEAR(opponents(harness)[0].pose.translation.x, 2.0 * (1.0 - std::pow(0.5, 7)) / 1.00001, 1e-9);
}

TEST_F(NaiveAgentLocatorTest, PlayerNumbersOutsideOneToElevenAndTheOwnNumber)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  harness.fed<PlayerInfo>().unum = 3;
  for(int number : {0, 12, 99, -1, 1000000})
  {
    harness.teammateParts().push_back(part(number, RobotPartPerceptPart::head, 2.f));
    harness.opponentParts().push_back(part(number, RobotPartPerceptPart::head, 2.f));
  }
  harness.teammateParts().push_back(part(3, RobotPartPerceptPart::head, 1.f));  // the robot itself
  harness.opponentParts().push_back(part(3, RobotPartPerceptPart::head, 4.f));  // an opponent with the same number
  harness.teammateParts().push_back(part(11, RobotPartPerceptPart::head, 3.f)); // the highest number
  harness.opponentParts().push_back(part(1, RobotPartPerceptPart::head, 5.f));  // the lowest
  harness.opponentParts().push_back(part(5, 9, 5.f));                           // a part kind without meaning
  cycle(harness);

  const NaiveAgentLocator& locator = *harness.module<NaiveAgentLocator>();
  for(std::size_t number = 0; number < locator.teammates().size(); ++number)
  {
    EXPECT_EQ(locator.teammates()[number].exists, number == 11) << number;
    EXPECT_EQ(locator.opponents()[number].exists, number == 1 || number == 3 || number == 5) << number;
  }
  ASSERT_EQ(teammates(harness).size(), 1u);
  EXPECT_EQ(teammates(harness)[0].unum, 11);
  // Ascending numbers; a track without a usable part sits at the origin, lying.
  ASSERT_EQ(opponents(harness).size(), 3u);
  EXPECT_EQ(opponents(harness)[0].unum, 1);
  EXPECT_EQ(opponents(harness)[1].unum, 3);
  EXPECT_NEAR(opponents(harness)[1].pose.translation.x, 2.0, 1e-4);
  EXPECT_EQ(opponents(harness)[2].unum, 5);
  EXPECT_EQ(opponents(harness)[2].pose.translation, Vector2<>());
  EXPECT_EQ(opponents(harness)[2].upright.z, -0.5);
}

TEST_F(NaiveAgentLocatorTest, RobotSeenOnlyByArmsOrFeetCountsFromTimeZero)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  // Feet 0.47 m below the camera: a robot lying on the ground.
  harness.teammateParts() = {part(4, RobotPartPerceptPart::leftFoot, std::sqrt(4.f + 0.47f * 0.47f), 0.f,
                                 static_cast<float>(toDegrees(std::atan2(-0.47, 2.0))))};
  // Before the simulator's clock runs (FrameInfo starts at -1 s) the
  // confidence is capped at 1 instead of dividing by zero.
  harness.setTime(-1.0);
  harness.runCycles(1);
  ASSERT_EQ(teammates(harness).size(), 1u);
  EXPECT_EQ(teammates(harness)[0].confidence, 1.0);
  harness.setTime(0.0);
  for(int i = 0; i < 19; ++i)
    cycle(harness);
  ASSERT_EQ(teammates(harness).size(), 1u);
  EXPECT_NEAR(teammates(harness)[0].confidence, 1.0 / (harness.time() + 1.0), 1e-12);
  EXPECT_EQ(teammates(harness)[0].upright.z, -0.5);
  EXPECT_NEAR(teammates(harness)[0].pose.translation.x, 2.0, 1e-3);
  harness.setTime(3.9);
  cycle(harness);
  EXPECT_EQ(teammates(harness).size(), 1u);
  harness.setTime(3.98);
  cycle(harness);
  EXPECT_TRUE(teammates(harness).empty());
}

TEST_F(NaiveAgentLocatorTest, HeadRotationAndOwnPoseTurnThePartsIntoTheField)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  // Head turned 90 deg to the left: straight ahead of the head is the robot's left.
  turnHead(harness, pi_2);
  modelingtest::placeRobot(harness, Pose2D(pi_2, 1.0, -2.0)); // the robot faces +y
  harness.opponentParts() = {part(9, RobotPartPerceptPart::head, 2.f)};
  cycle(harness);
  const NaiveAgentLocator::RobotTrack& track = harness.module<NaiveAgentLocator>()->opponents()[9];
  EXPECT_NEAR(track.relativeParts[0].x, 0.0, 1e-6);
  EXPECT_NEAR(track.relativeParts[0].y, 2.0, 1e-6);
  for(int i = 0; i < 30; ++i)
    cycle(harness);
  // Left of a robot facing +y is -x on the field.
  ASSERT_EQ(opponents(harness).size(), 1u);
  EXPECT_NEAR(opponents(harness)[0].pose.translation.x, -1.0, 1e-4);
  EXPECT_NEAR(opponents(harness)[0].pose.translation.y, -2.0, 1e-4);

  // Head pitched down by 30 deg: a part seen straight ahead of the camera is
  // below it and in front of the robot.
  turnHead(harness, 0.0, fromDegrees(30.0));
  cycle(harness);
  const Vector3<>& p = track.relativeParts[0];
  EXPECT_NEAR(p.x, 2.0 * std::cos(fromDegrees(30.0)), 1e-6);
  EXPECT_NEAR(p.y, 0.0, 1e-6);
  EXPECT_NEAR(std::abs(p.z), 1.0, 1e-6);
}

TEST_F(NaiveAgentLocatorTest, UnseenPartsAreCarriedAlongWithOdometry)
{
  LocatorHarness harness;
  ASSERT_TRUE(harness.init());
  harness.odometry() = Pose2D(0.3, 5.0, 5.0); // any start: only the steps count
  harness.opponentParts() = {part(2, RobotPartPerceptPart::head, 2.f), part(2, RobotPartPerceptPart::rightFoot, 2.f)};
  cycle(harness);
  const NaiveAgentLocator::RobotTrack& track = harness.module<NaiveAgentLocator>()->opponents()[2];

  // The head stays in sight, the foot not; the robot walks 0.5 m forward and
  // turns a quarter left.
  harness.opponentParts() = {part(2, RobotPartPerceptPart::head, 2.f)};
  harness.odometry() = Pose2D(0.3 + pi_2, Vector2<>(5.0, 5.0) + Vector2<>(0.5, 0.0).rotate(0.3));
  cycle(harness);
  EXPECT_NEAR(track.relativeParts[0].x, 2.0, 1e-6);
  // Foot: (2, 0) turned by -90 deg is (0, -2), minus the step (0.5, 0).
  EXPECT_NEAR(track.relativeParts[3].x, -0.5, 1e-9);
  EXPECT_NEAR(track.relativeParts[3].y, -2.0, 1e-9);

  // Nothing in sight: everything is carried, the list still comes from the tracks.
  harness.opponentParts().clear();
  harness.odometry() = Pose2D(0.3 + pi_2, harness.odometry().translation);
  cycle(harness);
  EXPECT_NEAR(track.relativeParts[3].x, -0.5, 1e-9);
  EXPECT_EQ(opponents(harness).size(), 1u);
}
