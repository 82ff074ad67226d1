#include "framework/StopFlag.h"
#include "framework/Streams.h"
#include "math/Common.h"
#include "tools/RobotModel/BodyPart.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/SimsparkInfo.h"
#include "support/ShippedFiles.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
constexpr double tolerance = 1e-9;

void expectVector(const Vector3<>& actual, double x, double y, double z, double eps = tolerance)
{
  EXPECT_NEAR(actual.x, x, eps);
  EXPECT_NEAR(actual.y, y, eps);
  EXPECT_NEAR(actual.z, z, eps);
}

void expectRotation(const RotationMatrix& actual, const RotationMatrix& expected, double eps = tolerance)
{
  for(int c = 0; c < 3; ++c)
    expectVector(actual.c[c], expected.c[c].x, expected.c[c].y, expected.c[c].z, eps);
}

// Torso -> arm (turns about z) -> hand (turns about x), with offset anchors so
// that the anchor handling shows, and a chain of 20 links hanging below the
// torso to make up the 23 parts a model needs.
struct SmallTree
{
  std::unique_ptr<BodyPart> torso;
  BodyPart* arm;
  BodyPart* hand;

  SmallTree()
  {
    torso = std::make_unique<BodyPart>(-1, "torso", nullptr, Vector3<>(), Vector3<>(), 2.0, 0, 0, 0, Vector3<>(), 2);
    arm = new BodyPart(0, "arm", torso.get(), Vector3<>(0.1, 0, 0.2), Vector3<>(-0.05, 0, 0), 0.5, 0, 0, 0, Vector3<>(0, 0, 2), 2);
    hand = new BodyPart(1, "hand", arm, Vector3<>(0.1, 0, 0), Vector3<>(-0.02, 0.01, 0), 0.25, 0, 0, 0, Vector3<>(1, 0, 0), 2);
    BodyPart* parent = torso.get();
    for(int i = 2; i < 22; ++i)
      parent = new BodyPart(i, "link", parent, Vector3<>(0, 0, -0.01), Vector3<>(0, 0, 0.005), 0.1, 0, 0, 0, Vector3<>(0, 1, 0), 1);
  }
};

double angleSet(int i)
{
  return 0.1 * (i % 7) - 0.3 + 0.01 * i;
}
} // namespace

TEST(RobotModelTest, SetupAcceptsOnlyTwentyThreeParts)
{
  SmallTree tree;
  for(int parts : {22, 24})
  {
    RobotModel wrong;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wrong.setup(tree.torso.get(), parts, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR model joints != NUM_JOINT_ID !!!\n") << parts;
    EXPECT_EQ(exitStatus.load(), 1) << parts;
    EXPECT_TRUE(stopRequested.load()) << parts;
    EXPECT_EQ(wrong.root, nullptr) << parts;
    exitStatus = 0;
    stopRequested = false;
  }

  RobotModel model;
  EXPECT_TRUE(model.setup(tree.torso.get(), 23, false));
  EXPECT_EQ(exitStatus.load(), 0);
  EXPECT_EQ(model.numJoints, 22);
  for(int i = 0; i < 22; ++i)
    EXPECT_EQ(model.jointPoses[i], Pose3D());
  for(int i = 0; i < 23; ++i)
    EXPECT_EQ(model.bodyPartPoses[i], Pose3D());
}

TEST(RobotModelTest, ComputePlacesPartsAboutTheirAnchors)
{
  SmallTree tree;
  RobotModel model;
  model.setup(tree.torso.get(), 23, false);
  double angles[22] = {};
  angles[0] = pi_2; // arm about z (the axis length 2 is normalised)
  angles[1] = pi_2; // hand about x
  model.compute(angles);

  // Arm joint at torso + translation + anchor = (0.05, 0, 0.2); the arm origin
  // is the joint minus the turned anchor (-0.05, 0, 0) -> (0, 0.05, 0) offset.
  expectVector(model.jointPoses[0].translation, 0.05, 0, 0.2);
  expectRotation(model.jointPoses[0].rotation, RotationMatrix());
  expectVector(model.bodyPartPoses[1].translation, 0.05, 0.05, 0.2);
  expectRotation(model.bodyPartPoses[1].rotation, RotationMatrix::fromAxisAngle(Vector3<>(0, 0, 1), pi_2));

  // Hand joint: arm origin + Rz(90)(0.1 - 0.02, 0.01, 0) = (0.05 - 0.01, 0.05 + 0.08, 0.2).
  expectVector(model.jointPoses[1].translation, 0.04, 0.13, 0.2);
  // The hand's x axis in the arm frame is the torso's y axis: Rz(90) * Rx(90).
  const RotationMatrix handRotation = RotationMatrix::fromAxisAngle(Vector3<>(0, 0, 1), pi_2) *
                                      RotationMatrix::fromAxisAngle(Vector3<>(1, 0, 0), pi_2);
  expectRotation(model.bodyPartPoses[2].rotation, handRotation);
  const Vector3<> handOrigin = Vector3<>(0.04, 0.13, 0.2) - handRotation * Vector3<>(-0.02, 0.01, 0);
  expectVector(model.bodyPartPoses[2].translation, handOrigin.x, handOrigin.y, handOrigin.z);
}

TEST(RobotModelTest, ComputeIsRepeatableAndAnchorModeOnlyMovesStoredPoses)
{
  SmallTree tree;
  RobotModel atOrigin, atJoint;
  atOrigin.setup(tree.torso.get(), 23, false);
  atJoint.setup(tree.torso.get(), 23, true);
  double angles[22];
  for(int i = 0; i < 22; ++i)
    angles[i] = angleSet(i);

  atOrigin.compute(angles);
  const Vector3<> firstCenter = atOrigin.centerOfMass;
  const Pose3D firstHand = atOrigin.bodyPartPoses[2];
  atOrigin.compute(angles);
  EXPECT_EQ(atOrigin.centerOfMass, firstCenter); // sums are cleared first
  EXPECT_EQ(atOrigin.bodyPartPoses[2], firstHand);
  EXPECT_DOUBLE_EQ(atOrigin.totalMass, 2.0 + 0.5 + 0.25 + 20 * 0.1);

  atJoint.compute(angles);
  expectVector(atJoint.centerOfMass, firstCenter.x, firstCenter.y, firstCenter.z, 1e-15);
  for(int i = 0; i < 22; ++i)
  {
    const Pose3D& stored = atJoint.bodyPartPoses[i + 1];
    const Pose3D& origin = atOrigin.bodyPartPoses[i + 1];
    expectRotation(stored.rotation, origin.rotation, 0.);
    const BodyPart* part = i == 0 ? tree.arm : i == 1 ? tree.hand : nullptr;
    if(part)
    {
      const Vector3<> joint = origin.translation + origin.rotation * part->anchor;
      expectVector(stored.translation, joint.x, joint.y, joint.z);
      expectVector(stored.translation, atOrigin.jointPoses[i].translation.x, atOrigin.jointPoses[i].translation.y,
                   atOrigin.jointPoses[i].translation.z);
    }
  }
}

TEST(RobotModelTest, SetupLikeSharesTheTreeAndStartsFromIdentity)
{
  SmallTree tree;
  RobotModel original, copy;
  original.setup(tree.torso.get(), 23, true);
  double angles[22];
  for(int i = 0; i < 22; ++i)
    angles[i] = angleSet(i);
  copy.setupLike(original);
  copy.compute(angles);
  ASSERT_NE(copy.bodyPartPoses[2], Pose3D());

  copy.setupLike(original);
  EXPECT_EQ(copy.root, tree.torso.get());
  EXPECT_TRUE(copy.anchorAtJoint);
  EXPECT_EQ(copy.numJoints, 22);
  for(int i = 0; i < 23; ++i)
    EXPECT_EQ(copy.bodyPartPoses[i], Pose3D());
}

TEST(RobotModelTest, SerialisationCarriesThePosesNotTheirAddresses)
{
  SmallTree tree;
  FKModel model;
  model.setup(tree.torso.get(), 23, false);
  for(int i = 0; i < 22; ++i)
    model.jointAngles[i] = angleSet(i);
  model.compute(model.jointAngles);

  std::vector<char> buffer(1 << 16);
  const int written = model.writeToBuffer(buffer.data());
  // 45 poses of 96 bytes, 2 vectors and 2 masses, the count, the flag and the angles.
  EXPECT_EQ(written, 4 + 45 * 96 + 2 * 24 + 2 * 8 + 1 + 22 * 8);

  FKModel copy; // never set up, as in another process
  EXPECT_EQ(copy.readFromBuffer(buffer.data()), written);
  ASSERT_EQ(copy.numJoints, 22);
  EXPECT_EQ(copy.root, nullptr);
  for(int i = 0; i < 22; ++i)
    EXPECT_EQ(copy.jointPoses[i], model.jointPoses[i]);
  for(int i = 0; i < 23; ++i)
    EXPECT_EQ(copy.bodyPartPoses[i], model.bodyPartPoses[i]);
  EXPECT_EQ(copy.centerOfMass, model.centerOfMass);
  EXPECT_EQ(copy.upperBodyMoment, model.upperBodyMoment);
  EXPECT_EQ(copy.totalMass, model.totalMass);
  EXPECT_EQ(copy.upperBodyMass, model.upperBodyMass);
  EXPECT_EQ(copy.jointAngles[21], model.jointAngles[21]);

  // A model that was never set up travels as an empty one, and is read as one.
  FKModel empty, emptyCopy;
  std::vector<char> small(1024);
  const int emptySize = empty.writeToBuffer(small.data());
  EXPECT_EQ(emptyCopy.readFromBuffer(small.data()), emptySize);
  EXPECT_EQ(emptyCopy.numJoints, 0);
  EXPECT_FALSE(emptyCopy.bodyPartPoses);

  // A count this body cannot have allocates nothing.
  const int bogus = 1000000;
  std::copy(reinterpret_cast<const char*>(&bogus), reinterpret_cast<const char*>(&bogus) + 4, buffer.begin());
  FKModel rejected;
  rejected.readFromBuffer(buffer.data());
  EXPECT_EQ(rejected.numJoints, 0);
  EXPECT_FALSE(rejected.jointPoses);
}

TEST(RobotModelTest, TextFormShowsTheValues)
{
  SmallTree tree;
  FKModel model;
  model.setup(tree.torso.get(), 23, false);
  model.compute(model.jointAngles);
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  model.serialize(nullptr, &out);
  EXPECT_NE(text.find("[numJoints] 22 "), std::string::npos) << text;
  EXPECT_NE(text.find("[totalMass] 4.750000 "), std::string::npos) << text;
  EXPECT_NE(text.find("[bodyPartPoses] {[rotation] {"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// The simulated robot.

namespace
{
class RobotModelProviderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(testsupport::mainProcessConfig({"RobotModelProvider FKModel"}));
    harness->set<JointData>();
    ASSERT_TRUE(harness->init());
  }

  const FKModel& run(const JointValues& joints)
  {
    harness->fed<JointData>().joints = joints;
    harness->runCycles(1);
    return *harness->get<FKModel>();
  }

  std::unique_ptr<ModuleHarness> harness;
};

// Masses (kg) of the parts in the order torso, joint 0 .. joint 21.
const double partMasses[23] = {1.2171, 0.05, 0.35, 0.07, 0.15, 0.035, 0.2, 0.07, 0.15, 0.035, 0.2, 0.09,
                               0.125, 0.275, 0.225, 0.125, 0.2, 0.09, 0.125, 0.275, 0.225, 0.125, 0.2};
} // namespace

TEST_F(RobotModelProviderTest, ZeroPoseMatchesTheRobotDescription)
{
  const FKModel& fk = run(JointValues());
  ASSERT_NE(fk.root, nullptr);
  const double eps = 1e-6;
  expectVector(fk.centerOfMass, 0.016279, 0, -0.078405, eps);
  EXPECT_NEAR(fk.totalMass, 4.6071, 1e-12);
  expectVector(fk.upperBodyMoment, 0.0683, 0, 0.13123, eps);
  EXPECT_NEAR(fk.upperBodyMass, 2.5271, 1e-12);

  expectVector(fk.bodyPartPoses[16].translation, 0.025, 0.055, -0.37, eps);  // footL
  expectVector(fk.bodyPartPoses[22].translation, 0.025, -0.055, -0.37, eps); // footR
  expectVector(fk.jointPoses[13].translation, -0.005, 0.055, -0.235, eps);   // knees
  expectVector(fk.jointPoses[19].translation, -0.005, -0.055, -0.235, eps);
  expectVector(fk.jointPoses[10].translation, -0.01, 0.055, -0.115, eps);    // hips
  expectVector(fk.jointPoses[16].translation, -0.01, -0.055, -0.115, eps);
  expectVector(fk.bodyPartPoses[2].translation, 0, 0, 0.155, eps);           // head
  expectVector(fk.jointPoses[1].translation, 0, 0, 0.15, eps);
  expectVector(fk.bodyPartPoses[3].translation, 0, 0.098, 0.075, eps);       // shoulderL, in the torso frame

  // In the zero pose every frame is aligned with the torso.
  for(int i = 0; i < 23; ++i)
    expectRotation(fk.bodyPartPoses[i].rotation, RotationMatrix(), 1e-12);
}

TEST_F(RobotModelProviderTest, PositiveAnglesTurnAsTheSimulatorDefinesThem)
{
  // Left shoulder pitch -90 deg hangs the arm down: the lower arm, 0.14 m in
  // front of the shoulder and 0.009 m above it, ends 0.14 m below and 0.009 m in front.
  JointValues joints;
  joints[2].angle = static_cast<float>(-pi_2);
  // Left knee -40 deg swings the shank backwards about the knee axis (y points left).
  joints[13].angle = static_cast<float>(fromDegrees(-40.));
  // Head yaw +40 deg turns the head to the left.
  joints[0].angle = static_cast<float>(fromDegrees(40.));
  const FKModel& fk = run(joints);

  const double eps = 1e-6;
  expectVector(fk.bodyPartPoses[6].translation, 0.009, 0.098, 0.075 - 0.14, eps);

  // Foot origin relative to the knee joint in the zero pose: (0.03, 0, -0.135).
  const double a = static_cast<double>(joints[13].angle);
  const Vector3<> foot = fk.bodyPartPoses[16].translation;
  const Vector3<> knee = fk.jointPoses[13].translation;
  const RotationMatrix turn = RotationMatrix::fromAxisAngle(Vector3<>(0, -1, 0), a);
  const Vector3<> expected = knee + turn * Vector3<>(0.03, 0, -0.135);
  expectVector(foot, expected.x, expected.y, expected.z, 1e-6);
  EXPECT_LT(foot.x, 0.025 - 0.09); // about 9 cm backwards
  EXPECT_GT(foot.z, -0.37 + 0.01); // and a little up

  const Vector3<> headForward = fk.bodyPartPoses[2].rotation * Vector3<>(1, 0, 0);
  EXPECT_NEAR(std::atan2(headForward.y, headForward.x), static_cast<double>(joints[0].angle), 1e-6);
}

TEST_F(RobotModelProviderTest, MassesAreFixedAndTheCentreIsTheWeightedMeanOfTheOrigins)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-1.5f, 1.5f);
  for(int round = 0; round < 5; ++round)
  {
    JointValues joints;
    for(int i = 0; i < 22; ++i)
      joints[i].angle = angle(random);
    const FKModel& fk = run(joints);
    EXPECT_NEAR(fk.totalMass, 4.6071, 1e-12);
    EXPECT_NEAR(fk.upperBodyMass, 2.5271, 1e-12);

    Vector3<> sum, upper;
    for(int i = 0; i < 23; ++i)
    {
      sum += fk.bodyPartPoses[i].translation * partMasses[i];
      if(i <= 10)
        upper += fk.bodyPartPoses[i].translation * partMasses[i];
    }
    const Vector3<> mean = sum / 4.6071;
    expectVector(fk.centerOfMass, mean.x, mean.y, mean.z, 1e-12);
    expectVector(fk.upperBodyMoment, upper.x, upper.y, upper.z, 1e-12);
  }
}

TEST_F(RobotModelProviderTest, SetsUpOnceAndIgnoresTheExtraEntries)
{
  JointValues joints;
  for(int i = 0; i < 22; ++i)
    joints[i].angle = 0.05f * static_cast<float>(i % 5);
  const FKModel& first = run(joints);
  const Pose3D* poses = first.bodyPartPoses.get();
  const Vector3<> center = first.centerOfMass;

  for(int i = 22; i < 26; ++i)
    joints[i].angle = 1.0f;
  const FKModel& second = run(joints);
  EXPECT_EQ(second.bodyPartPoses.get(), poses); // recomputed, not set up again
  EXPECT_EQ(second.centerOfMass, center);
}

// Every robot type: the kinematic tree and the dimensions the inverse
// kinematics and the walks read (the shipped configuration of that type) agree
// on the leg, hip and arm geometry, and the types differ where the simulator's
// robot types do.
TEST(RobotTypeGeometry, TreeAndShippedDimensionsAgreePerType)
{
  struct Case
  {
    int robotType;
    double upperLeg, lowerLeg, betweenLegs, upperArm; // mm
  };
  const Case cases[] = {{0, 120, 100, 110, 90},
                        {1, 138.32, 118.32, 110, 126.64},
                        {2, 120, 100, 110, 90},
                        {3, 147.868, 127.868, 145.908, 145.737},
                        {4, 120, 100, 110, 90}};
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.robotType);
    ModuleHarness harness(
      testsupport::mainProcessConfig({"RobotModelProvider FKModel", "MotionConfigLoader RobotDimensions"}));
    harness.set<JointData>();
    harness.set<SimsparkInfo>().robotType = c.robotType;
    for(const char* name : {"RobotDimensions.cfg", "RobotDimensions.1.cfg", "RobotDimensions.3.cfg"})
      harness.writeFile(std::string("config/") + name, testsupport::shippedFile(std::string("config/") + name));
    ASSERT_TRUE(harness.init());
    harness.runCycles(1);
    const FKModel& fk = *harness.get<FKModel>();
    const RobotDimensions& dimensions = *harness.get<RobotDimensions>();

    // Joint poses in the zero pose, torso frame (m): hip pitch 12, knee 13,
    // ankle pitch 14, left shoulder pitch 2, left elbow yaw 4; right hip 16.
    const double mm = 1000.;
    const double upperLeg = (fk.jointPoses[12].translation.z - fk.jointPoses[13].translation.z) * mm;
    const double lowerLeg = (fk.jointPoses[13].translation.z - fk.jointPoses[14].translation.z) * mm;
    const double betweenLegs = (fk.jointPoses[10].translation.y - fk.jointPoses[16].translation.y) * mm;
    const double upperArm = (fk.jointPoses[4].translation.x - fk.jointPoses[2].translation.x) * mm;
    EXPECT_NEAR(upperLeg, c.upperLeg, 1e-3);
    EXPECT_NEAR(lowerLeg, c.lowerLeg, 1e-3);
    EXPECT_NEAR(betweenLegs, c.betweenLegs, 1e-3);
    EXPECT_NEAR(upperArm, c.upperArm, 1e-3);
    EXPECT_NEAR(dimensions.upperLegLength, c.upperLeg, 1e-3);
    EXPECT_NEAR(dimensions.lowerLegLength, c.lowerLeg, 1e-3);
    EXPECT_NEAR(dimensions.lengthBetweenLegs, c.betweenLegs, 1e-3);
    EXPECT_NEAR(dimensions.upperArmLength, c.upperArm, 1e-3);
    EXPECT_EQ(dimensions.hipOffsetZ, 115.); // the hips sit at the same height on every type
  }
}

// The kick skill measures the ball from the point between the feet, which in the
// stand pose lies ahead of the torso. The long keyframe kicks were measured with the
// ball laid relative to the torso of a robot placed by the trainer: they carry far
// with the ball 0.17 to 0.21 m ahead of the torso and 0.048 to 0.088 m beside its
// middle. Their records, read in the frame the skill uses, must put the ball there.
TEST(RobotTypeGeometry, LongKickRecordsPutTheBallWhereTheKicksWereMeasured)
{
  // stand.act: hip pitch 30, knee -60, ankle pitch 30 degrees, arms hanging.
  const double deg = pi / 180.;
  JointValues stand;
  for(int leg : {10, 16}) // hip yaw-pitch of the left and the right leg
  {
    stand.values[leg + 2].angle = static_cast<float>(30 * deg);
    stand.values[leg + 3].angle = static_cast<float>(-60 * deg);
    stand.values[leg + 4].angle = static_cast<float>(30 * deg);
  }
  for(int robotType : {0, 2, 4})
  {
    SCOPED_TRACE(robotType);
    ModuleHarness harness(
      testsupport::mainProcessConfig({"RobotModelProvider FKModel", "MotionConfigLoader RobotDimensions"}));
    harness.set<JointData>().joints = stand;
    harness.set<SimsparkInfo>().robotType = robotType;
    for(const char* name : {"RobotDimensions.cfg", "RobotDimensions.1.cfg", "RobotDimensions.3.cfg"})
      harness.writeFile(std::string("config/") + name, testsupport::shippedFile(std::string("config/") + name));
    ASSERT_TRUE(harness.init());
    harness.runCycles(1);
    const FKModel& fk = *harness.get<FKModel>();
    const Pose3D& left = fk.bodyPartPoses[16];
    const Pose3D& right = fk.bodyPartPoses[22];
    // The stand keeps the soles flat under an upright torso.
    expectRotation(left.rotation, RotationMatrix(), 1e-6);
    expectRotation(right.rotation, RotationMatrix(), 1e-6);
    const double feetAheadOfTorso = (left.translation.x + right.translation.x) / 2.;
    EXPECT_NEAR(feetAheadOfTorso, 0.0344, 0.001); // the server's feet: 3.44 cm

    const std::string records =
      testsupport::shippedFile("config/SkillKickParameters." + std::to_string(robotType) + ".cfg");
    for(int kick : {10, 11, 12, 13})
    {
      SCOPED_TRACE(kick);
      const auto value = [&](const std::string& key) {
        const std::string name = "kick" + std::to_string(kick) + "_" + key + "=";
        const std::size_t at = records.find("\n" + name);
        EXPECT_NE(at, std::string::npos) << name;
        return at == std::string::npos ? 0. : std::stod(records.substr(at + 1 + name.size()));
      };
      const double x = value("foot.x") + feetAheadOfTorso;
      const double y = std::fabs(value("foot.y"));
      EXPECT_GE(x, 0.17);
      EXPECT_LE(x, 0.21);
      EXPECT_GE(y, 0.048);
      EXPECT_LE(y, 0.088);
    }
  }
}
