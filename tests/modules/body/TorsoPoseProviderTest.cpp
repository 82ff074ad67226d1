#include "framework/DebugRegistry.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/walk/representations/WalkCorrection.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
const Pose3D standingLeft(0.025, 0.055, -0.37);
const Pose3D standingRight(0.025, -0.055, -0.37);

class TorsoPoseProviderTest : public ::testing::Test
{
protected:
  void SetUp() override { start(); }

  // The provider with its inputs fed (feet placed directly), or with the real
  // body model from the joint angles; a configuration file of the provider.
  void start(bool realBody = false, const std::string& configFile = "", bool withLog = false)
  {
    prepare(realBody, configFile, withLog);
    ASSERT_TRUE(harness->init());
  }

  // start() up to the harness's init, so that a test can feed more.
  void prepare(bool realBody = false, const std::string& configFile = "", bool withLog = false)
  {
    std::vector<std::string> lines = {"TorsoPoseProvider TorsoPose", "TorsoPoseProvider Odometry"};
    if(realBody)
      lines.insert(lines.begin(), "RobotModelProvider FKModel");
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(testsupport::mainProcessConfig(lines));
    PlayerInfo& player = harness->set<PlayerInfo>();
    player.isValid = true;
    player.unum = 3;
    harness->set<TorsoAngles>().calibrated = true;
    harness->set<GroundContactState>().contact = true;
    if(realBody)
      harness->set<JointData>();
    else
    {
      FKModel& body = harness->set<FKModel>();
      body.setup(nullptr, RobotModel::numBodyParts, false);
      stand();
    }
    if(!configFile.empty())
      harness->writeFile("config/TorsoPoseProvider.cfg", configFile);
    if(withLog)
      harness->enableLog();
  }

  void run(int cycles = 1) { harness->runCycles(cycles); }
  const TorsoPose& torsoPose() const { return *harness->get<TorsoPose>(); }
  const Pose2D& odometry() const { return harness->get<Odometry>()->pose; }

  // Both feet on the ground under the hips, the right one lifted by `lift`
  // (so that the left one supports by height).
  void stand(double lift = 0.)
  {
    leftFoot() = standingLeft;
    rightFoot() = standingRight;
    rightFoot().translation.z += lift;
  }

  // The left foot turned by yaw relative to the torso, i.e. the torso turned by
  // -yaw relative to that foot.
  void turnLeftFoot(double yaw)
  {
    leftFoot().rotation = RotationMatrix::fromAxisAngle(Vector3<>(0, 0, 1), yaw);
  }

  // Body-part entries of the feet (the parts moved by the last leg joints).
  Pose3D& leftFoot() { return harness->fed<FKModel>().bodyPartPoses[16]; }
  Pose3D& rightFoot() { return harness->fed<FKModel>().bodyPartPoses[22]; }
  TorsoAngles& angles() { return harness->fed<TorsoAngles>(); }

  // The yaw of each foot is kept in single precision, so turns are exact to about 1e-8.
  static void expectPose(const Pose2D& pose, double rotation, double x, double y, double eps = 1e-7)
  {
    EXPECT_NEAR(pose.rotation, rotation, eps);
    EXPECT_NEAR(pose.translation.x, x, eps);
    EXPECT_NEAR(pose.translation.y, y, eps);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(TorsoPoseProviderTest, ZeroPoseOfTheSimulatedBody)
{
  start(true);
  run();
  EXPECT_NEAR(torsoPose().translation.x, -0.025, 1e-9);
  EXPECT_NEAR(torsoPose().translation.y, 0., 1e-9);
  EXPECT_NEAR(torsoPose().translation.z, 0.37, 1e-9);
  EXPECT_EQ(torsoPose().rotation, RotationMatrix());
  EXPECT_TRUE(torsoPose().valid);

  // Standing still: the foot-to-foot steps cancel.
  run(50);
  expectPose(odometry(), 0., 0., 0., 1e-12);
  const Pose3D& offset = torsoPose().torsoOffset;
  EXPECT_NEAR(offset.translation.abs(), 0., 1e-12);
  EXPECT_NEAR(offset.rotation.getZAngle(), 0., 1e-12);
}

TEST_F(TorsoPoseProviderTest, TiltTurnsTheTorsoOverTheGround)
{
  stand();
  angles().angleX = 0.1;
  angles().angleY = 0.2;
  run();
  RotationMatrix expected;
  expected.rotateY(0.2).rotateX(0.1);
  EXPECT_EQ(torsoPose().rotation, expected);
  const Vector3<> qL = expected * standingLeft.translation;
  const Vector3<> qR = expected * standingRight.translation;
  EXPECT_NEAR(torsoPose().translation.x, -(qL.x + qR.x) / 2, 1e-12);
  EXPECT_NEAR(torsoPose().translation.y, -(qL.y + qR.y) / 2, 1e-12);
  EXPECT_NEAR(torsoPose().translation.z, -std::min(qL.z, qR.z), 1e-12);
}

TEST_F(TorsoPoseProviderTest, ExecuteLogsTheTorsoAngles)
{
  start(false, "", true);
  angles().angleY = -0.12345;
  const std::string output = ModuleHarness::captureOutput([this] { run(); });
  EXPECT_NE(output.find("[TorsoPoseProvider] torso angleX = 0.000  angleY = -0.123\n"), std::string::npos) << output;
}

TEST_F(TorsoPoseProviderTest, StepOfTheSwingFootCountsHalf)
{
  stand(0.01); // left foot supports
  run();
  rightFoot().translation.x += 0.05; // right foot 5 cm ahead
  run();
  expectPose(odometry(), 0., 0.025, 0.);
}

TEST_F(TorsoPoseProviderTest, TurnOverTheSupportFoot)
{
  stand(0.01);
  run();
  turnLeftFoot(-0.1); // the torso turns by +0.1 over the left foot
  run();
  // The midpoint turns about the left foot, 0.055 m to its left.
  expectPose(odometry(), 0.1, 0.055 * std::sin(0.1), 0.055 * (1 - std::cos(0.1)));

  // The next step is made in the turned frame.
  rightFoot().translation.x += 0.05;
  run();
  expectPose(odometry(), 0.1, 0.055 * std::sin(0.1) + 0.025 * std::cos(0.1),
             0.055 * (1 - std::cos(0.1)) + 0.025 * std::sin(0.1));
}

TEST_F(TorsoPoseProviderTest, NoStepAroundACycleWithoutContact)
{
  stand(0.01);
  run();
  harness->fed<GroundContactState>().contact = false;
  rightFoot().translation.x += 0.05;
  run();
  EXPECT_FALSE(torsoPose().valid);
  expectPose(odometry(), 0., 0., 0.);
  harness->fed<GroundContactState>().contact = true;
  rightFoot().translation.x += 0.05;
  run();
  EXPECT_TRUE(torsoPose().valid);
  expectPose(odometry(), 0., 0., 0.);
  rightFoot().translation.x += 0.05;
  run();
  expectPose(odometry(), 0., 0.025, 0.);
}

TEST_F(TorsoPoseProviderTest, NoStepBelowTheMinimumHeight)
{
  for(const double height : {0.28, 0.281})
  {
    SetUp();
    stand(0.01);
    leftFoot().translation.z = -height;
    rightFoot().translation.z = -height + 0.01;
    run();
    rightFoot().translation.x += 0.05;
    run();
    EXPECT_NEAR(odometry().translation.x, height > 0.28 ? 0.025 : 0., 1e-9) << height;
  }
}

TEST_F(TorsoPoseProviderTest, WalkingEngineChoosesTheSupportFoot)
{
  // The right foot is the higher one, so by height the left one supports and
  // its turn shows in the odometry; a walking engine in its right-support half
  // makes the right foot (which does not turn) the pivot.
  struct Case
  {
    bool active;
    float position;
    double rotation;
  };
  for(const Case& c : {Case{true, 0.3f, 0.}, Case{true, 0.5f, 0.1}, Case{true, -1.f, 0.1}, Case{false, 0.3f, 0.1}})
  {
    prepare();
    WalkingEngineOutput& walk = harness->set<WalkingEngineOutput>();
    walk.active = c.active;
    walk.positionInWalkCycle = c.position;
    ASSERT_TRUE(harness->init());
    stand(0.01);
    run();
    turnLeftFoot(-0.1);
    run();
    EXPECT_NEAR(odometry().rotation, c.rotation, 1e-7) << c.active << " " << c.position;
  }
}

TEST_F(TorsoPoseProviderTest, FactorsAndCorrectionScaleTheSteps)
{
  start(false, "nao3_odometry_factor_translati=2\nnao3_odometry_factor_rotation=0\n");
  stand(0.01);
  run();
  turnLeftFoot(-0.1);
  run();
  expectPose(odometry(), 0., 2 * 0.055 * std::sin(0.1), 2 * 0.055 * (1 - std::cos(0.1)));

  prepare();
  harness->set<WalkCorrection>().odometryRotationCorrection = 5.;
  ASSERT_TRUE(harness->init());
  stand(0.01);
  run();
  EXPECT_NEAR(odometry().rotation, 0., 1e-12); // first cycle: no step at all
  turnLeftFoot(-0.1);
  run();
  EXPECT_NEAR(odometry().rotation, 0.1 - 0.05, 1e-7);
}

TEST_F(TorsoPoseProviderTest, FactorKeysCarryThePlayerNumberCutTo30Characters)
{
  run(3);
  harness->stop();
  EXPECT_EQ(harness->readFile("config/TorsoPoseProvider.cfg"),
            "nao3_odometry_factor_rotation=1\nnao3_odometry_factor_translati=1\n");
}

TEST_F(TorsoPoseProviderTest, OdometryStepIsPublishedForWatching)
{
  DebugModifyEntry* entry = registerDebugModify("module:TorsoPoseProvider:odometryOffset");
  entry->watchCount = 1;
  stand(0.01);
  run();
  rightFoot().translation.x += 0.05;
  const int accessesBefore = entry->accessCount.load();
  run();
  // A new value is marked as such, so that the debug server sends it.
  EXPECT_EQ(entry->accessCount.load() - accessesBefore, 1);
  std::string value;
  {
    DebugLock lock;
    value = entry->value;
  }
  entry->watchCount = 0;
  EXPECT_NE(value.find("[x] 0.025000 "), std::string::npos) << value;
}
