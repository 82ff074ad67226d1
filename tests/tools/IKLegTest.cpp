// The analytic leg inverse kinematics against its own forward chain.

#include "math/Common.h"
#include "math/Pose3D.h"
#include "modules/body/representations/RobotDimensions.h"
#include "tools/QuenmarIK/QuenmarIK.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Single precision angles through a chain of six rotations.
constexpr float angleTolerance = 2e-4f;

// Lengths in millimetres. The straight leg is 120 + 100 = 220 long, the figure the reach tests
// below build on.
RobotDimensions simulatedDimensions()
{
  RobotDimensions dimensions;
  dimensions.lengthBetweenLegs = 110.f;
  dimensions.upperLegLength = 120.f;
  dimensions.lowerLegLength = 100.f;
  dimensions.hipOffsetZ = 115.;
  return dimensions;
}

RotationMatrix rotX(double a) { return RotationMatrix::fromRollPitchYaw(a, 0, 0); }
RotationMatrix rotY(double a) { return RotationMatrix::fromRollPitchYaw(0, a, 0); }
RotationMatrix rotZ(double a) { return RotationMatrix::fromRollPitchYaw(0, 0, a); }

// The chain of which the solver is the inverse (mm, origin between the hips).
Pose3D leftChain(const JointValues& j, const RobotDimensions& d)
{
  Pose3D p(Vector3<>(0, d.lengthBetweenLegs / 2, 0));
  // The outer two rotations by pi/4 tilt the z axis by 45 degrees, so the yaw-pitch joint turns
  // about a slanted axis. Yaw-pitch, roll and pitch of the hip follow without a translation and
  // share one centre.
  p.concatenate(Pose3D(rotX(pi_4) * rotZ(-j[10].angle) * rotX(-pi_4) * rotX(-j[11].angle) * rotY(j[12].angle)));
  p.concatenate(Pose3D(Vector3<>(0, 0, -d.upperLegLength)));
  p.concatenate(Pose3D(rotY(j[13].angle)));
  p.concatenate(Pose3D(Vector3<>(0, 0, -d.lowerLegLength)));
  p.concatenate(Pose3D(rotY(j[14].angle) * rotX(-j[15].angle)));
  return p;
}

// Mirror image of leftChain: the yaw-pitch and the two roll angles change sign, the three pitch
// angles keep theirs. A sign changed in one chain has to be changed to match in the other.
Pose3D rightChain(const JointValues& j, const RobotDimensions& d)
{
  Pose3D p(Vector3<>(0, -d.lengthBetweenLegs / 2, 0));
  p.concatenate(Pose3D(rotX(-pi_4) * rotZ(j[16].angle) * rotX(pi_4) * rotX(j[17].angle) * rotY(j[18].angle)));
  p.concatenate(Pose3D(Vector3<>(0, 0, -d.upperLegLength)));
  p.concatenate(Pose3D(rotY(j[19].angle)));
  p.concatenate(Pose3D(Vector3<>(0, 0, -d.lowerLegLength)));
  p.concatenate(Pose3D(rotY(j[20].angle) * rotX(j[21].angle)));
  return p;
}

void expectNear(const Vector3<>& actual, const Vector3<>& expected, double eps, const char* what)
{
  EXPECT_NEAR(actual.x, expected.x, eps) << what;
  EXPECT_NEAR(actual.y, expected.y, eps) << what;
  EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// Bent legs with a common yaw-pitch angle, well inside the chain's reach.
JointValues randomBentLegs(std::mt19937& random)
{
  // The knee stays at 0.3 or more, away from the straight leg, where small errors in the position
  // turn into large errors in the angle.
  std::uniform_real_distribution<float> yaw(-0.6f, 0.f), roll(-0.3f, 0.3f), hip(-0.9f, -0.1f), knee(0.3f, 1.8f),
    ankle(-0.6f, 0.4f);
  JointValues j;
  // Both legs get the same yaw-pitch angle. Any mixture of two equal values is that value again,
  // so the solver must return these angles whatever ratio it is given.
  j[10].angle = j[16].angle = yaw(random);
  for(int leg : {10, 16})
  {
    j[leg + 1].angle = roll(random);
    j[leg + 2].angle = hip(random);
    j[leg + 3].angle = knee(random);
    j[leg + 4].angle = ankle(random);
    j[leg + 5].angle = roll(random);
  }
  return j;
}
} // namespace

TEST(IKLeg, StraightLegsJustOutOfReachAreFullyStretchedAndFlagged)
{
  const RobotDimensions d = simulatedDimensions();
  const float reach = d.upperLegLength + d.lowerLegLength;
  const float halfWidth = d.lengthBetweenLegs / 2;

  struct Case
  {
    const char* name;
    float z;
    int result;
  };
  // The result is a sum of flags, 1 for the left and 2 for the right leg, so 3 means that both are
  // out of reach. The feet are placed at -221 and -219, against a reach of 220.
  for(const Case& c : {Case{"1 mm beyond", -reach - 1.f, 3}, Case{"1 mm inside", -reach + 1.f, 0}})
  {
    JointValues joints;
    const int result = QuenmarIK::calcJointsForFootPoses(Pose3D(0, halfWidth, c.z), Pose3D(0, -halfWidth, c.z), joints, d, 0.5f);
    EXPECT_EQ(result, c.result) << c.name;
    for(int leg : {10, 16})
    {
      // The feet are level and straight below the hips, so yaw-pitch and both roll angles are zero
      // whether or not the leg reaches.
      EXPECT_NEAR(joints[leg].angle, 0.f, 1e-6f) << c.name;
      EXPECT_NEAR(joints[leg + 1].angle, 0.f, 1e-6f) << c.name;
      EXPECT_NEAR(joints[leg + 5].angle, 0.f, 1e-6f) << c.name;
      if(c.result != 0)
      {
        EXPECT_NEAR(joints[leg + 2].angle, 0.f, 1e-6f) << c.name;
        EXPECT_NEAR(joints[leg + 3].angle, 0.f, 1e-6f) << c.name;
        EXPECT_NEAR(joints[leg + 4].angle, 0.f, 1e-6f) << c.name;
      }
      else
      {
        // The knee moves forward: hip pitch -alpha, knee alpha + beta, ankle -beta.
        const float alpha = -joints[leg + 2].angle;
        const float beta = -joints[leg + 4].angle;
        EXPECT_GT(alpha, 0.f) << c.name;
        EXPECT_GT(beta, 0.f) << c.name;
        // The three pitch angles add up to zero, which keeps the sole level. At 219 mm alpha is
        // about 0.087 and beta 0.104, so the knee bends by roughly 0.19.
        EXPECT_NEAR(joints[leg + 3].angle, alpha + beta, 1e-6f) << c.name;
      }
    }
  }
}

TEST(IKLeg, OnlyTheUnreachableLegIsFlaggedAndStretched)
{
  const RobotDimensions d = simulatedDimensions();
  const float reach = d.upperLegLength + d.lowerLegLength;
  // This foot is about 190 mm from its hip and within reach, so an unreachable left foot must not
  // spoil the right leg.
  const Pose3D right(5, -d.lengthBetweenLegs / 2, -190);
  JointValues joints;
  EXPECT_EQ(QuenmarIK::calcJointsForFootPoses(Pose3D(0, d.lengthBetweenLegs / 2, -reach - 10.f), right, joints, d, 0.5f), 1);
  EXPECT_NEAR(joints[13].angle, 0.f, 1e-6f);
  expectNear(rightChain(joints, d).translation, right.translation, 0.01, "right foot");

  // The same with the sides swapped, now flagged as 2. The joints of the first call are reused, so
  // the zero at the right knee must come from this call.
  EXPECT_EQ(QuenmarIK::calcJointsForFootPoses(Pose3D(0, d.lengthBetweenLegs / 2, -190), Pose3D(0, -d.lengthBetweenLegs / 2, -reach - 10.f), joints, d, 0.5f), 2);
  EXPECT_NEAR(joints[19].angle, 0.f, 1e-6f);
}

TEST(IKLeg, ForwardChainRoundTripsForEveryRatio)
{
  std::mt19937 random(11);
  // The second body has a lower leg longer than its upper leg, the reverse of the first, so a
  // mix-up of the two lengths cannot pass unnoticed. Its hipOffsetZ is left alone because the
  // chains start at the hips.
  for(const RobotDimensions& d : {simulatedDimensions(), [] {
         RobotDimensions v4;
         v4.lengthBetweenLegs = 100.f;
         v4.upperLegLength = 100.f;
         v4.lowerLegLength = 102.9f;
         return v4;
       }()})
    for(int n = 0; n < 200; ++n)
    {
      const JointValues expected = randomBentLegs(random);
      for(float ratio : {0.f, 0.5f, 1.f})
      {
        JointValues joints;
        ASSERT_EQ(QuenmarIK::calcJointsForFootPoses(leftChain(expected, d), rightChain(expected, d), joints, d, ratio), 0);
        // Entries 10 to 21 are the twelve leg joints, left leg first.
        for(int i = 10; i < 22; ++i)
          EXPECT_NEAR(joints[i].angle, expected[i].angle, angleTolerance) << "sample " << n << ", ratio " << ratio << ", joint " << i;
      }
    }
}

TEST(IKLeg, RatioSharesTheYawPitchJointAndKeepsPositionsAndSoleNormals)
{
  const RobotDimensions d = simulatedDimensions();
  JointValues legs;
  for(int leg : {10, 16})
  {
    legs[leg + 1].angle = 0.05f;
    legs[leg + 2].angle = -0.4f;
    legs[leg + 3].angle = 0.9f;
    legs[leg + 4].angle = -0.5f;
    legs[leg + 5].angle = -0.05f;
  }
  legs[10].angle = 0.2f; // only the left leg asks for a yaw-pitch angle
  legs[16].angle = 0.f;
  // The poses are built with different yaw-pitch angles, which one shared joint cannot satisfy
  // together. Some orientation has to give way.
  const Pose3D left = leftChain(legs, d);
  const Pose3D right = rightChain(legs, d);

  struct Case
  {
    float ratio;
    float q;
  };
  // The ratio is the weight of the left leg: 0.5 gives 0.5 * 0.2 + 0.5 * 0 = 0.1. The last two
  // cases show that a ratio outside 0 to 1 acts like the nearer end of that range.
  for(const Case& c : {Case{1.f, 0.2f}, Case{0.f, 0.f}, Case{0.5f, 0.1f}, Case{-1.f, 0.f}, Case{2.f, 0.2f}})
  {
    JointValues joints;
    ASSERT_EQ(QuenmarIK::calcJointsForFootPoses(left, right, joints, d, c.ratio), 0);
    EXPECT_NEAR(joints[10].angle, c.q, 1e-5f) << "ratio " << c.ratio;
    EXPECT_EQ(joints[10].angle, joints[16].angle);
    // At 0.5 neither leg gets the angle it asked for, so what is kept and what is given up can be
    // checked on both.
    if(c.ratio == 0.5f)
    {
      const Pose3D l = leftChain(joints, d);
      const Pose3D r = rightChain(joints, d);
      expectNear(l.translation, left.translation, 0.01, "left position");
      expectNear(r.translation, right.translation, 0.01, "right position");
      expectNear(l.rotation.c[2], left.rotation.c[2], 1e-4, "left sole normal");
      expectNear(r.rotation.c[2], right.rotation.c[2], 1e-4, "right sole normal");
      // The forward axis must really have changed. Together with the kept normal this means that
      // each foot has turned about the normal of its sole.
      EXPECT_GT((l.rotation.c[0] - left.rotation.c[0]).abs(), 0.01);
      EXPECT_GT((r.rotation.c[0] - right.rotation.c[0]).abs(), 0.01);
    }
  }
}

TEST(IKLeg, WritesOnlyTheLegAngles)
{
  const RobotDimensions d = simulatedDimensions();
  JointValues joints;
  // Values that vary with the index reveal an entry that was overwritten or copied from another
  // joint.
  for(int i = 0; i < JointValues::numOfEntries; ++i)
    joints[i] = JointValue{0.25f * i, 1.5f + i, 0.5f, i, -i};
  const JointValues before = joints;
  ASSERT_EQ(QuenmarIK::calcJointsForFootPoses(Pose3D(10, 55, -190), Pose3D(-10, -55, -200), joints, d, 0.5f), 0);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    if(i < 10 || i > 21)
    {
      EXPECT_EQ(joints[i].angle, before[i].angle) << i;
    }
    // Checked for the leg entries as well: the solver may set their angles but none of these other
    // fields.
    EXPECT_EQ(joints[i].speed, before[i].speed) << i;
    EXPECT_EQ(joints[i].hardness, before[i].hardness) << i;
    EXPECT_EQ(joints[i].reserved1, before[i].reserved1) << i;
  }
}
