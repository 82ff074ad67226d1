// Foot poses -> analytic leg IK -> body joint convention -> the body model's
// forward kinematics: the simulated robot's feet land where they were asked
// to, with the knees bent forward.

#include "StandKickHarness.h"
#include "math/Common.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"
#include "modules/motion/LegJointConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
// Poses are in metres while RobotDimensions is in millimetres: half of the 110 between the legs
// appears as 0.055 in the foot targets.
constexpr double millimetre = 0.001;

// config/RobotDimensions.cfg of the simulated robot.
RobotDimensions simulatedDimensions()
{
  RobotDimensions d;
  d.lengthBetweenLegs = 110.f;
  d.upperLegLength = 120.f;
  d.lowerLegLength = 100.f;
  d.heightLeg5Joint = 50.f;
  d.hipOffsetZ = 115.;
  return d;
}

// This calibration counts as loaded but must leave the leg angles unchanged, so results with and
// without it can be compared exactly.
JointCalibration loadedCalibration()
{
  JointCalibration calibration;
  calibration.loaded = true;
  for(JointCalibration::Joint& joint : calibration.joints)
    joint = JointCalibration::Joint{-2.f, 2.f, 0.f, 1.f};
  return calibration;
}

// Foot targets go through FootPoseIK into joint angles, the angles into the model, and the model's
// feet are compared with the targets. The harness is needed only in SetUp(), to produce one
// FKModel from which the model is set up; afterwards each test updates the model itself.
class IKBodyRoundTrip : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness.set<JointData>();
    ASSERT_TRUE(harness.init());
    // FKModel is filled by running the provider, so this cycle has to come before setupLike().
    harness.runCycles(1);
    model.setupLike(*harness.get<FKModel>());
  }


  // The ankle (where the chain's foot frame is) of the model, torso frame.
  static Pose3D ankle(const RobotModel& m, bool left)
  {
    // Rotation comes from the foot's body part, but position from the ankle joint, which is joint
    // leg + 4 for legs starting at 10 and 16.
    return Pose3D(m.bodyPartPoses[left ? 16 : 22].rotation, m.jointPoses[left ? 14 : 20].translation);
  }

  void expectLanded(const Pose3D& target, const Pose3D& actual, const std::string& what)
  {
    EXPECT_LT((actual.translation - target.translation).abs(), 1. * millimetre) << what;
    // Comparing the three vectors of the matrix covers the whole orientation; 0.005 corresponds to
    // about 0.3 degrees.
    for(int c = 0; c < 3; ++c)
      EXPECT_LT((actual.rotation.c[c] - target.rotation.c[c]).abs(), 0.005) << what;
  }

  // Bent forward as the body's knee axis (0, -1, 0) defines it: a negative
  // knee angle, and the knee ahead of the line from hip to ankle.
  void expectKneesForward(const JointValues& joints, const std::string& what)
  {
    for(int leg : {10, 16})
    {
      EXPECT_LT(joints[leg + 3].angle, -0.05f) << what;
      const Vector3<> hip = model.jointPoses[leg].translation;
      const Vector3<> knee = model.jointPoses[leg + 3].translation;
      const Vector3<> foot = model.jointPoses[leg + 4].translation;
      // t is the knee's share of the height from hip to ankle. With the hip at x 0, the ankle at
      // 0.04 and t 0.5, the line passes x 0.02 and the knee must lie beyond 0.03.
      const double t = (knee.z - hip.z) / (foot.z - hip.z);
      EXPECT_GT(knee.x, hip.x + (foot.x - hip.x) * t + 0.01) << what;
    }
  }

  ModuleHarness harness{"[main]\nRobotModelProvider FKModel\n"};
  RobotModel model;
  const RobotDimensions dimensions = simulatedDimensions();
};

TEST_F(IKBodyRoundTrip, FeetLandOnTheirTargetsWithTheKneesForwardWithOrWithoutCalibration)
{
  const JointCalibration calibration = loadedCalibration();
  int cases = 0;
  for(double x : {-0.04, 0.0, 0.04})
    for(double y : {0.0, 0.02})
      for(double z : {-0.25, -0.29, -0.32})
        for(double roll : {0.0, 0.1})
          for(double pitch : {-0.15, 0.0, 0.2})
            for(double yaw : {0.0, 0.25})
            {
              // Mirror images ask for the same shared yaw-pitch angle, so both
              // feet can be reached exactly.
              const Pose3D left(RotationMatrix::fromRollPitchYaw(roll, pitch, yaw), Vector3<>(x, 0.055 + y, z));
              // Mirroring flips y, roll and yaw and keeps x, z and pitch.
              const Pose3D right(RotationMatrix::fromRollPitchYaw(-roll, pitch, -yaw), Vector3<>(x, -0.055 - y, z));
              const std::string what = "x " + std::to_string(x) + " y " + std::to_string(y) + " z " + std::to_string(z) +
                                       " roll " + std::to_string(roll) + " pitch " + std::to_string(pitch) + " yaw " + std::to_string(yaw);
              JointValues uncalibrated;
              JointValues calibrated;
              // Torso-frame targets: the centre of mass at the torso origin.
              ASSERT_TRUE(FootPoseIK::calcLegJoints(left, right, Vector3<>(), uncalibrated, dimensions, nullptr)) << what;
              ASSERT_TRUE(FootPoseIK::calcLegJoints(left, right, Vector3<>(), calibrated, dimensions, &calibration)) << what;
              // Joints 10 to 21 are the two legs. As they are equal, checking the uncalibrated
              // result below covers both.
              for(int i = 10; i < 22; ++i)
                EXPECT_EQ(calibrated[i].angle, uncalibrated[i].angle) << what;
              model.update(uncalibrated);
              expectLanded(left, ankle(model, true), what + " left");
              expectLanded(right, ankle(model, false), what + " right");
              expectKneesForward(uncalibrated, what);
              ++cases;
            }
  // 3 * 2 * 3 * 2 * 3 * 2 combinations.
  EXPECT_EQ(cases, 216);
}

TEST_F(IKBodyRoundTrip, DifferentFeetWithoutYawAreReachedToo)
{
  // The feet differ in position but neither is turned, so they do not pull the shared yaw-pitch
  // angle in two directions.
  const Pose3D left(Vector3<>(0.05, 0.09, -0.3));
  const Pose3D right(Vector3<>(-0.03, -0.04, -0.26));
  JointValues joints;
  ASSERT_TRUE(FootPoseIK::calcLegJoints(left, right, Vector3<>(), joints, dimensions, nullptr));
  model.update(joints);
  expectLanded(left, ankle(model, true), "left");
  expectLanded(right, ankle(model, false), "right");
  expectKneesForward(joints, "apart");
}

TEST_F(IKBodyRoundTrip, ACommandedPostureReadBackAsFootPosesGivesItsOwnJoints)
{
  for(double h : {20., 30., 50.})
  {
    const JointValues posture = crouch(h);
    model.update(posture);
    Pose3D left, right;
    // These poses are relative to the centre of mass, which is why model.centerOfMass goes into
    // calcLegJoints() below, where torso-frame targets take a zero vector.
    FootPoseIK::getFootPoses(model, left, right);
    JointValues joints = posture;
    // Up to the chain's thigh, 0.1 mm shorter than the body's.
    ASSERT_TRUE(FootPoseIK::calcLegJoints(left, right, model.centerOfMass, joints, dimensions, nullptr)) << h;
    for(int i = 10; i < 22; ++i)
      EXPECT_NEAR(joints[i].angle, posture[i].angle, 0.005) << "crouch " << h << ", joint " << i;
  }
}

TEST_F(IKBodyRoundTrip, FivePassesPlaceTheFeetRelativeToTheCentreOfMassOfTheirOwnPosture)
{
  const JointValues start = crouch(30.);
  model.update(start);
  const Vector3<> startCom = model.centerOfMass;
  const Pose3D left(RotationMatrix::fromRollPitchYaw(0.05, 0, 0), Vector3<>(-0.01, 0.02, -0.22));
  const Pose3D right(Vector3<>(0.03, -0.1, -0.18));
  JointValues joints = start;
  // Moving the legs also moves the centre of mass that the targets refer to, so one solution with
  // startCom would miss by that shift. Repeated passes let the posture and its own centre of mass
  // agree.
  ASSERT_TRUE(FootPoseIK::calcLegJoints(left, right, startCom, model, joints, dimensions, nullptr, 5));
  // The check reads the feet against the centre of mass of the final joints, so the model has to
  // be updated with them first.
  model.update(joints);
  Pose3D l, r;
  FootPoseIK::getFootPoses(model, l, r);
  expectLanded(left, l, "left");
  expectLanded(right, r, "right");
}

TEST_F(IKBodyRoundTrip, UnreachableFeetAreReportedWithoutConversion)
{
  JointValues joints;
  const std::string out = ModuleHarness::captureOutput([&] {
    // The hip lies 0.115 m below the torso origin and the stretched leg measures 0.22 m. The left
    // ankle would be 0.285 m from its hip, out of reach; the right one at 0.185 m is within it.
    EXPECT_FALSE(FootPoseIK::calcLegJoints(Pose3D(0, 0.055, -0.4), Pose3D(0, -0.055, -0.3), Vector3<>(), joints, dimensions, nullptr));
  });
  EXPECT_EQ(out, "IK: feet poses not reachable!\n");
  EXPECT_NEAR(joints[13].angle, 0.f, 1e-6f); // the stretched left leg, as the chain wrote it
  // A positive knee shows that the conversion was skipped, because a bent knee is negative in the
  // body's convention.
  EXPECT_GT(joints[19].angle, 0.1f);         // the right knee, bent in the chain's convention
}

TEST(IKFootPose, InterpolationIsLinearAndHoldsItsEnds)
{
  const Pose3D from(RotationMatrix::fromRollPitchYaw(0.1, 0, 0), Vector3<>(0, 0.05, -0.2));
  const Pose3D to(RotationMatrix::fromRollPitchYaw(0, 0.4, 0), Vector3<>(0.04, 0.05, -0.16));
  struct Case
  {
    double t;
    double x;
    double pitch;
  };
  // Values of t outside 0 to 1 are clamped: -0.5 gives the first pose and 3 the second.
  for(const Case& c : {Case{0., 0., 0.}, Case{0.25, 0.01, 0.1}, Case{1., 0.04, 0.4}, Case{-0.5, 0., 0.}, Case{3., 0.04, 0.4}})
  {
    const Pose3D p = FootPoseIK::interpolateFootPose(from, to, c.t);
    EXPECT_NEAR(p.translation.x, c.x, 1e-12) << c.t;
    // x and z both grow by 0.04 between the poses, so z is always -0.2 plus x.
    EXPECT_NEAR(p.translation.z, -0.2 + c.x, 1e-12) << c.t;
    // Only the second pose has pitch, so the y component grows linearly from 0 to 0.4, as when
    // rotation vectors are interpolated component by component.
    EXPECT_NEAR(p.rotation.getRotationVector().y, c.pitch, 1e-6) << c.t;
  }
}
} // namespace
