// The analytic arm inverse kinematics: elbow choice and joint angles.

#include "math/Common.h"
#include "math/Pose3D.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/RobotDimensions.h"
#include "tools/QuenmarIK/QuenmarIK.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

namespace
{
RobotDimensions armDimensions(float upper, float lower)
{
  RobotDimensions dimensions;
  dimensions.upperArmLength = upper;
  dimensions.lowerArmLength = lower;
  return dimensions;
}

// Sets the same lower limit at entries 3 and 7, the second joints of the two arms, whose four
// entries start at 2 and 6 in the tests below. The other limits stay wide.
JointCalibration calibrationWithShoulderMinimum(float minimum)
{
  JointCalibration calibration;
  for(JointCalibration::Joint& joint : calibration.joints)
    joint = JointCalibration::Joint{-3.f, 3.f, 0.f, 1.f};
  calibration.joints[3].minAngle = minimum;
  calibration.joints[7].minAngle = minimum;
  return calibration;
}

RotationMatrix rotX(double a) { return RotationMatrix::fromRollPitchYaw(a, 0, 0); }
RotationMatrix rotY(double a) { return RotationMatrix::fromRollPitchYaw(0, a, 0); }

// The hand from the four angles: the elbow from q0 and q1, the forearm from
// the twist q2 and the bend q3 in the upper arm's frame at the elbow.
Vector3<> handFromAngles(const JointValues& j, int first, float upper, float lower)
{
  const float q0 = j[first].angle, q1 = j[first + 1].angle, q2 = j[first + 2].angle, q3 = j[first + 3].angle;
  // The inverse of this pose leads from the elbow back to the shoulder. The upper arm runs along y
  // here, so with all four angles zero the hand lands at (upper + lower, 0, 0), the first case of
  // the next test.
  const Pose3D elbowFrame(rotX(pi_2 - q1) * rotY(q0 + pi_2), Vector3<>(0, -upper, 0));
  // This cosine is even in q3, so bends of 1 and -1 rebuild the same hand. The sign of q3
  // therefore needs a check of its own.
  const double c = std::cos(q3 + pi); // interior angle at the elbow
  const double radius = lower * std::sqrt(std::max(0., 1. - c * c));
  const double direction = -q2 - pi_2;
  const Vector3<> forearm(radius * std::cos(direction), -lower * c, radius * std::sin(direction));
  return elbowFrame.inverse() * forearm;
}

// An eps of 0 demands equal components.
void expectNear(const Vector3<>& actual, const Vector3<>& expected, double eps, const std::string& what)
{
  EXPECT_NEAR(actual.x, expected.x, eps) << what;
  EXPECT_NEAR(actual.y, expected.y, eps) << what;
  EXPECT_NEAR(actual.z, expected.z, eps) << what;
}
} // namespace

TEST(IKArm, ShoulderAnglesAndElbowBendFollowTheElbowAndHand)
{
  const float u = 90.f, l = 105.f;
  const RobotDimensions d = armDimensions(u, l);
  struct Case
  {
    Vector3<> elbow;
    Vector3<> hand;
    float q0;
    float q1;
    float q3;
  };
  // NaN marks an angle that is not compared. An elbow on the y axis stays in place whatever q0 is,
  // so no value is the right one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for(const Case& c : {Case{Vector3<>(u, 0, 0), Vector3<>(u + l, 0, 0), 0.f, 0.f, 0.f},
                       Case{Vector3<>(0, 0, -u), Vector3<>(0, 0, -u - l), static_cast<float>(-pi_2), 0.f, 0.f},
                       Case{Vector3<>(0, u, 0), Vector3<>(0, u - l, 0), nan, static_cast<float>(pi_2), static_cast<float>(-pi)}})
  {
    JointValues joints;
    QuenmarIK::calcJointsForElbowPos(c.elbow, c.hand, joints, 2, d);
    if(!std::isnan(c.q0))
    {
      EXPECT_NEAR(joints[2].angle, c.q0, 1e-6f);
    }
    EXPECT_NEAR(joints[3].angle, c.q1, 1e-6f);
    // The tolerance is wider because a cosine is flat at the straight and the folded arm: an error
    // of 1e-7 in it shifts the angle by about 4.5e-4.
    EXPECT_NEAR(joints[5].angle, c.q3, 1e-3f);
  }
}

TEST(IKArm, AnglesReproduceTheHandAndTouchOnlyTheirFourEntries)
{
  std::mt19937 random(4);
  // Bends stay clear of 0 and pi, where the forearm lies on the line of the upper arm and the
  // twist q2 is undetermined.
  std::uniform_real_distribution<double> unit(-1., 1.), bend(0.2, 2.9);
  const float u = 90.f, l = 105.f;
  const RobotDimensions d = armDimensions(u, l);
  for(int n = 0; n < 300; ++n)
  {
    Vector3<> elbow(unit(random), unit(random), unit(random));
    elbow.normalize(u);
    // A forearm at a random bend and twist around the upper arm.
    Vector3<> side = elbow ^ Vector3<>(unit(random), unit(random), unit(random));
    side.normalize(1.);
    const double b = bend(random);
    // Here b = 0 is the straight arm, so the solver's q3 corresponds to -b.
    const Vector3<> hand = elbow + (elbow / u * std::cos(b) + side * std::sin(b)) * l;
    const int first = n % 2 ? 2 : 6;
    JointValues joints;
    QuenmarIK::calcJointsForElbowPos(elbow, hand, joints, first, d);
    expectNear(handFromAngles(joints, first, u, l), hand, 1e-3, "sample " + std::to_string(n));
    EXPECT_GE(joints[first + 3].angle, -pi - 1e-6);
    EXPECT_LE(joints[first + 3].angle, 0.f);
    const JointValues untouched;
    for(int i = 0; i < JointValues::numOfEntries; ++i)
      if(i < first || i > first + 3)
      {
        EXPECT_EQ(joints[i].angle, untouched[i].angle) << i;
      }
  }
}

TEST(IKArm, ElbowPointsAwayFromTheHintOrIsTheFirstCandidate)
{
  const RobotDimensions d = armDimensions(90.f, 50.55f);
  const JointCalibration calibration = calibrationWithShoulderMinimum(-1.f);
  struct Case
  {
    const char* name;
    Vector3<> hint;
    Vector3<> elbow;
  };
  // The elbow lies on a circle around the line to the hand, at depth (90² - 50.55² + 120²) / 240 =
  // 83.10 and with radius 34.55. The hint along x puts it at x = -34.55; without a hint it is
  // expected 30 degrees round the circle, at 34.55 * cos 30° = 29.92.
  for(const Case& c : {Case{"hint forward", Vector3<>(1, 0, 0), Vector3<>(-34.55, 0, -83.10)},
                       Case{"no hint", Vector3<>(), Vector3<>(29.92, 17.28, -83.10)}})
  {
    Vector3<> hand(0, 0, -120);
    Vector3<> elbow;
    ASSERT_TRUE(QuenmarIK::calcElbowPosForHandPos(hand, c.hint, elbow, d, calibration.joints[3].minAngle)) << c.name;
    expectNear(elbow, c.elbow, 0.01, c.name);
    EXPECT_NEAR(elbow.abs(), 90., 1e-3) << c.name;
    expectNear(hand, Vector3<>(0, 0, -120), 0., c.name);
  }
}

TEST(IKArm, UnreachableHandLeavesElbowAndHandUnchanged)
{
  const RobotDimensions d = armDimensions(90.f, 50.55f);
  const JointCalibration calibration = calibrationWithShoulderMinimum(-1.f);
  // The reach runs from 90 - 50.55 = 39.45 to 140.55, so 150 is too far, while 0 and 20 are too
  // close.
  for(const Vector3<>& target : {Vector3<>(0, 0, -150), Vector3<>(), Vector3<>(20, 0, 0)})
  {
    Vector3<> hand = target;
    Vector3<> elbow(1, 2, 3);
    EXPECT_FALSE(QuenmarIK::calcElbowPosForHandPos(hand, Vector3<>(1, 0, 0), elbow, d, calibration.joints[7].minAngle));
    expectNear(hand, target, 0., "hand");
    expectNear(elbow, Vector3<>(1, 2, 3), 0., "elbow");
  }
}

TEST(IKArm, HandAlongTheForwardAxisStillGetsAnElbowOnTheCircle)
{
  const RobotDimensions d = armDimensions(90.f, 105.f);
  // An elevation cannot go below -pi/2, so a minimum of -3 never takes part here.
  const JointCalibration calibration = calibrationWithShoulderMinimum(-3.f);
  for(double x : {150., -150.})
  {
    Vector3<> hand(x, 0, 0);
    Vector3<> elbow;
    ASSERT_TRUE(QuenmarIK::calcElbowPosForHandPos(hand, Vector3<>(0, 0, 1), elbow, d, calibration.joints[3].minAngle)) << x;
    EXPECT_NEAR(elbow.abs(), 90., 1e-3) << x;
    EXPECT_NEAR((hand - elbow).abs(), 105., 1e-3) << x;
    // The circle has a radius of about 62, so its lowest point is near z = -62 and the bound
    // leaves ample room.
    EXPECT_LT(elbow.z, -10.) << x; // away from the hint
  }
}

TEST(IKArm, ElevationBelowTheCalibratedMinimumRaisesTheElbowAndMovesTheHand)
{
  const RobotDimensions d = armDimensions(90.f, 105.f);
  const JointCalibration calibration = calibrationWithShoulderMinimum(0.3f);
  for(int arm : {1, 0})
  {
    // Away from the hint the elbow would be at y = -66.8, an elevation of about -0.84. The minimum
    // of 0.3 lifts it to y = 90 * sin 0.3 = 26.6.
    Vector3<> hand(100, 0, -100);
    Vector3<> elbow;
    ASSERT_TRUE(QuenmarIK::calcElbowPosForHandPos(hand, Vector3<>(0, 1, 0), elbow, d, calibration.joints[arm == 1 ? 3 : 7].minAngle)) << arm;
    JointValues joints;
    QuenmarIK::calcJointsForElbowPos(elbow, hand, joints, 0, d);
    EXPECT_NEAR(joints[1].angle, 0.3f, 1e-5f) << arm;
    EXPECT_NEAR(elbow.abs(), 90., 1e-3) << arm;
    // Measured with the hand as it stands after the call, because the solver may rewrite it along
    // with the elbow.
    EXPECT_NEAR((hand - elbow).abs(), 105., 1e-3) << arm;
  }
}
