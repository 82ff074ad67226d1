/*
 * Covers the planar helpers: angle normalization, degree conversion, sign, vector operations,
 * Pose2D arithmetic and Range. Angles are kept in [-pi, pi), and the Pose2D tests rely on that
 * rule when they compare the rotation of sums and inverses. Exact comparison is used where the
 * arithmetic is expected to give the exact value, a small tolerance where trigonometry or wrapping
 * adds rounding. Some vector checks also cover Vector3.
 */
#include <gtest/gtest.h>

#include "math/Common.h"
#include "math/Pose2D.h"
#include "math/Range.h"
#include "math/Vector3.h"

namespace
{
  TEST(Common, NormalizeAngleIntoHalfOpenInterval)
  {
    const struct
    {
      // 100 needs 16 full turns removed, giving about -0.53; after 15 turns 5.75 would be left,
      // still above pi.
      double in, out;
    } cases[] = {
      {0.0, 0.0},         {1.0, 1.0},          {-pi, -pi},        {pi, -pi},
      {3 * pi, -pi},      {-3 * pi, -pi},      {7.0, 7.0 - pi2},  {-7.0, -7.0 + pi2},
      {4.0, 4.0 - pi2},   {-4.0, -4.0 + pi2},  {100.0, 100.0 - 16 * pi2},
    };
    for(const auto& c : cases)
      EXPECT_NEAR(normalizeAngle(c.in), c.out, 1e-12) << c.in;
    // Exact on purpose: the upper end is excluded, so pi itself has to become -pi.
    EXPECT_EQ(normalizeAngle(pi), -pi);
  }

  TEST(Common, DegreesAndSign)
  {
    EXPECT_DOUBLE_EQ(fromDegrees(180.0), pi);
    EXPECT_DOUBLE_EQ(toDegrees(-pi_2), -90.0);
    // Exact comparison pins the order of operations: multiply by pi first, then divide by 180. A
    // precomputed factor could differ in the last bit.
    EXPECT_EQ(fromDegrees(30.0), 30.0 * pi / 180.0);
    EXPECT_EQ(sgn(-2.5), -1);
    EXPECT_EQ(sgn(0.0), 0);
    EXPECT_EQ(sgn(7), 1);
  }

  TEST(Vector2, Geometry)
  {
    Vector2<> v(3, 4);
    EXPECT_DOUBLE_EQ(v.abs(), 5.0);
    // Vector times vector is the dot product: 3 * 1 + 4 * 2 = 11.
    EXPECT_DOUBLE_EQ(v * Vector2<>(1, 2), 11.0);
    EXPECT_DOUBLE_EQ(Vector2<>(0, 2).angle(), pi_2);
    // Quarter turns swap the components and flip one sign, so they are exact, unlike rotate(pi_2)
    // below.
    EXPECT_EQ(Vector2<>(1, 2).rotateLeft(), Vector2<>(-2, 1));
    EXPECT_EQ(Vector2<>(1, 2).rotateRight(), Vector2<>(2, -1));
    const Vector2<> r = Vector2<>(1, 0).rotate(pi_2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 1, 1e-15);
    // The argument is the wanted length: (3, 4) has length 5 and is doubled.
    EXPECT_EQ(Vector2<>(3, 4).normalize(10), Vector2<>(6, 8));
    // A zero vector has no direction and stays zero instead of becoming NaN.
    EXPECT_EQ(Vector2<>().normalize(), Vector2<>());
    EXPECT_EQ(2.0 * v - v / 2.0, Vector2<>(4.5, 6));
    EXPECT_EQ(Vector2<int>(3, -4) * 2, Vector2<int>(6, -8));

    EXPECT_EQ(Vector3<>(1, 0, 0) ^ Vector3<>(0, 1, 0), Vector3<>(0, 0, 1));
    EXPECT_EQ(Vector3<>(0, 3, 4).normalize(10), Vector3<>(0, 6, 8));
    EXPECT_EQ(Vector3<>().normalize(2), Vector3<>());
    EXPECT_EQ(Vector3<signed char>(1, -2, 3) * static_cast<signed char>(2), Vector3<signed char>(2, -4, 6));
  }

  TEST(Pose2D, AddAndSubtract)
  {
    const struct
    {
      // b is given in the frame of a. In the second case a's quarter turn carries (1, 0) to (0,
      // 1), and adding a's own (1, 0) gives (1, 1).
      Pose2D a, b, sum;
    } cases[] = {
      {Pose2D(0, 1, 2), Pose2D(0.5, 0, 0), Pose2D(0.5, 1, 2)},
      {Pose2D(pi_2, 1, 0), Pose2D(0, 1, 0), Pose2D(pi_2, 1, 1)},
      {Pose2D(pi, 0, 0), Pose2D(0, 2, 1), Pose2D(-pi, -2, -1)},
      // The rotation wraps into [-pi, pi).
      {Pose2D(3, 0, 0), Pose2D(1, 0, 0), Pose2D(4 - pi2, 0, 0)},
      {Pose2D(-3, 0, 0), Pose2D(-1, 0, 0), Pose2D(pi2 - 4, 0, 0)},
    };
    for(const auto& c : cases)
    {
      const Pose2D sum = c.a + c.b;
      EXPECT_NEAR(sum.rotation, c.sum.rotation, 1e-12);
      EXPECT_NEAR(sum.translation.x, c.sum.translation.x, 1e-12);
      EXPECT_NEAR(sum.translation.y, c.sum.translation.y, 1e-12);

      // a - b is a seen from b, so b + (a - b) gives a back.
      const Pose2D back = c.b + (sum - c.b);
      // The difference is normalized because rounding may bring a rotation at the -pi border back
      // just below pi, which is the same direction a full turn away.
      EXPECT_NEAR(normalizeAngle(back.rotation - sum.rotation), 0.0, 1e-12);
      EXPECT_NEAR(back.translation.x, sum.translation.x, 1e-12);
      EXPECT_NEAR(back.translation.y, sum.translation.y, 1e-12);
    }

    Pose2D self(0.7, 1, -2);
    // Both operands are the same object, so the result must not depend on a member already
    // overwritten.
    self -= self;
    EXPECT_EQ(self, Pose2D());
  }

  TEST(Pose2D, ApplyAndInverse)
  {
    const Pose2D pose(pi_2, 1, 2);
    // The quarter turn moves (1, 0) to (0, 1); the translation then gives (1, 3).
    const Vector2<> p = pose * Vector2<>(1, 0);
    EXPECT_NEAR(p.x, 1, 1e-15);
    EXPECT_NEAR(p.y, 3, 1e-15);

    // -pi is the hard case: its negation, pi, lies outside the interval and must wrap back to -pi.
    const Pose2D poses[] = {Pose2D(0.3, -1, 2), Pose2D(-2.9, 4, 0.5), Pose2D(-pi, 0, 1)};
    for(const Pose2D& q : poses)
    {
      const Vector2<> back = q.inverse() * (q * Vector2<>(0.25, -0.75));
      EXPECT_NEAR(back.x, 0.25, 1e-12);
      EXPECT_NEAR(back.y, -0.75, 1e-12);
      EXPECT_GE(q.inverse().rotation, -pi);
      EXPECT_LT(q.inverse().rotation, pi);
    }
  }

  TEST(Range, LimitAndWrappingInside)
  {
    const Range<float> r(-15.f, 13.f);
    EXPECT_EQ(r.limit(-20.f), -15.f);
    EXPECT_EQ(r.limit(20.f), 13.f);
    EXPECT_EQ(r.limit(1.5f), 1.5f);

    const struct
    {
      // Both ends belong to the range. With min 2 and max -2 a value is inside when it is at least
      // 2 or at most -2, as needed for angles across the pi border.
      double min, max, value;
      bool inside;
    } cases[] = {
      {-1, 1, -1, true}, {-1, 1, 1, true}, {-1, 1, 1.01, false}, {-1, 1, -2, false},
      // min above max holds both ends and excludes the middle.
      {2, -2, 3, true},  {2, -2, -3, true}, {2, -2, 0, false},   {2, -2, 2, true},
    };
    for(const auto& c : cases)
      EXPECT_EQ(Range<>(c.min, c.max).isInside(c.value), c.inside) << c.min << " " << c.max << " " << c.value;
  }
} // namespace
