/*
 * Tests 3D rotations and poses, mostly by computing the same result in two ways and comparing them
 * with expectNear. The helpers rx, ry and rz supply elementary rotations from which the expected
 * matrices are composed. Matrices are stored by columns and act on vectors from the left, so the
 * rightmost factor of a product is applied first. Conversions to roll, pitch and yaw, axis and
 * angle, and rotation vector are checked in both directions, along with inputs that have no
 * direction.
 */
#include <gtest/gtest.h>

#include "math/Common.h"
#include "math/Pose3D.h"

namespace
{
  // The first index is the column, the second the row. A tolerance of 0 asks for equal elements.
  void expectNear(const Matrix3x3<>& actual, const Matrix3x3<>& expected, double tolerance = 1e-12)
  {
    for(int j = 0; j < 3; ++j)
      for(int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[j][i], expected[j][i], tolerance) << "row " << i << " column " << j;
  }

  void expectNear(const Vector3<>& actual, const Vector3<>& expected, double tolerance = 1e-12)
  {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }

  // Each helper starts from a fresh identity because rotateX, rotateY and rotateZ change the
  // matrix they are called on.
  RotationMatrix rx(double a) { return RotationMatrix().rotateX(a); }
  RotationMatrix ry(double a) { return RotationMatrix().rotateY(a); }
  RotationMatrix rz(double a) { return RotationMatrix().rotateZ(a); }

  TEST(RotationMatrix, ElementaryRotationsAreRightHanded)
  {
    // A quarter turn about each axis carries the next axis onto the one after.
    expectNear(rx(pi_2) * Vector3<>(0, 1, 0), Vector3<>(0, 0, 1));
    expectNear(ry(pi_2) * Vector3<>(0, 0, 1), Vector3<>(1, 0, 0));
    expectNear(rz(pi_2) * Vector3<>(1, 0, 0), Vector3<>(0, 1, 0));
    // The axis has length 2, yet the result is a plain quarter turn: fromAxisAngle uses just the
    // direction.
    expectNear(RotationMatrix::fromAxisAngle(Vector3<>(0, 0, 2), pi_2), rz(pi_2));
  }

  TEST(RotationMatrix, RollPitchYawIsZThenYThenXInOwnFrame)
  {
    const RotationMatrix rpy = RotationMatrix::fromRollPitchYaw(0.1, 0.2, 0.3);
    expectNear(rpy, RotationMatrix().rotateZ(0.3).rotateY(0.2).rotateX(0.1));
    // The arguments come in the order x, y, z, while the product has z leftmost. Seen from fixed
    // axes, a vector is thus turned about x first and about z last.
    expectNear(rpy, rz(0.3) * ry(0.2) * rx(0.1));
    expectNear(RotationMatrix::fromRollPitchYaw(0, 0, 0), RotationMatrix(), 0);

    // rotateX multiplies on the right: the new turn happens in the rotated frame.
    RotationMatrix r = rz(0.7);
    r.rotateX(0.4);
    expectNear(r, rz(0.7) * rx(0.4));
  }

  TEST(RotationMatrix, AngleOfElementaryRotation)
  {
    // 2.5 and -2.5 lie beyond a quarter turn, where an arcsine alone would give pi - 2.5 = 0.64
    // instead of 2.5.
    const double angles[] = {-0.5, 0.0, 0.5, 2.5, -2.5, pi};
    for(double a : angles)
    {
      EXPECT_NEAR(rx(a).getXAngle(), a, 1e-12) << a;
      EXPECT_NEAR(ry(a).getYAngle(), a, 1e-12) << a;
      EXPECT_NEAR(rz(a).getZAngle(), a, 1e-12) << a;
    }
    EXPECT_EQ(RotationMatrix().getXAngle(), 0.0);
    EXPECT_EQ(RotationMatrix().getYAngle(), 0.0);
    EXPECT_EQ(RotationMatrix().getZAngle(), 0.0);

    // A column part of zero length gives 0 instead of a NaN.
    const RotationMatrix degenerate(Vector3<>(0, 0, 1), Vector3<>(0, 1, 0), Vector3<>(1, 0, 0));
    // The first column is (0, 0, 1), which has no part in the x-y plane to take an angle from.
    EXPECT_EQ(degenerate.getZAngle(), 0.0);
    // Likewise the third column, (1, 0, 0), has no part in the y-z plane.
    EXPECT_EQ(RotationMatrix(Vector3<>(1, 0, 0), Vector3<>(0, 1, 0), Vector3<>(1, 0, 0)).getXAngle(), 0.0);
  }

  TEST(RotationMatrix, RollPitchYawRoundTrip)
  {
    // Yaw comes straight out of the first column; undoing it leaves Ry * Rx,
    // whose pitch comes out next, and undoing that leaves the roll.
    const struct
    {
      // Pitch stays within a quarter turn either way, 1.5 being just below pi / 2. Beyond that,
      // the cosine of the pitch turns negative, the yaw read from the first column is off by pi,
      // and another triple describes the same rotation.
      double x, y, z;
    } cases[] = {{0.1, 0.2, 0.3}, {-0.4, 0.9, -2.0}, {2.8, -1.2, 3.0}, {-3.0, 0.0, -0.1}, {0.0, 1.5, 0.0}};
    for(const auto& c : cases)
    {
      const RotationMatrix r = RotationMatrix::fromRollPitchYaw(c.x, c.y, c.z);
      const double z = r.getZAngle();
      // Multiplying on the left cancels the yaw, which is the leftmost factor of r.
      const RotationMatrix withoutYaw = rz(-z) * r;
      const double y = withoutYaw.getYAngle();
      const double x = (ry(-y) * withoutYaw).getXAngle();
      EXPECT_NEAR(x, c.x, 1e-9) << c.x << " " << c.y << " " << c.z;
      EXPECT_NEAR(y, c.y, 1e-9) << c.x << " " << c.y << " " << c.z;
      EXPECT_NEAR(z, c.z, 1e-9) << c.x << " " << c.y << " " << c.z;
      expectNear(RotationMatrix::fromRollPitchYaw(x, y, z), r, 1e-9);
    }
  }

  TEST(RotationMatrix, AxisAngleRoundTrip)
  {
    const struct
    {
      Vector3<> axis;
      // Magnitudes stay below pi. A larger turn would come back as the shorter one about the
      // opposite axis and fail the comparison of rotation vectors.
      double angle;
    } cases[] = {
      {Vector3<>(0, 0, 1), 0.5},   {Vector3<>(1, 0, 0), -1.2}, {Vector3<>(0, 3, 0), 2.0},
      {Vector3<>(1, 2, 3), 1.0},   {Vector3<>(-1, 1, 0.5), 3.0}, {Vector3<>(0.3, -0.2, 0.9), 0.05},
    };
    for(const auto& c : cases)
    {
      const RotationMatrix r = RotationMatrix::fromAxisAngle(c.axis, c.angle);
      // Orthonormal columns alone would also admit a reflection; the determinant of 1 rules that
      // out.
      expectNear(r * r.transpose(), RotationMatrix(), 1e-12);
      EXPECT_NEAR(r.det(), 1.0, 1e-12);
      // The axis itself is left in place.
      expectNear(r * c.axis, c.axis);

      // The angle is recovered in single precision only.
      const Vector3<> v = r.getRotationVector();
      // Scaling the axis to the length of the angle gives the expected rotation vector. For -1.2
      // it points against the axis, which describes the same turn.
      expectNear(v, Vector3<>(c.axis).normalize(c.angle), 2e-6);
      expectNear(RotationMatrix::fromRotationVector(v), r, 2e-6);
      expectNear(RotationMatrix::fromRotationVector(Vector3<>(c.axis).normalize(c.angle)), r);
    }
  }

  TEST(RotationMatrix, DegenerateInputs)
  {
    // A zero vector has no axis to normalize, so the identity is expected exactly, without NaN.
    EXPECT_EQ(RotationMatrix::fromRotationVector(Vector3<>()), RotationMatrix());
    // A zero axis gives cos(angle) times the identity, not a rotation.
    expectNear(RotationMatrix::fromAxisAngle(Vector3<>(), pi / 3),
               Matrix3x3<>(Vector3<>(0.5, 0, 0), Vector3<>(0, 0.5, 0), Vector3<>(0, 0, 0.5)));

    // The identity has trace 3, hence cosine (3 - 1) / 2 = 1 and angle 0. No axis can be derived,
    // and the zero vector stands for "no turn".
    EXPECT_EQ(RotationMatrix().getRotationVector(), Vector3<>());
    expectNear(rz(0.5).getRotationVector(), Vector3<>(0, 0, 0.5), 1e-6);
    // Rounding that lifts the trace above 3 puts the cosine outside [-1, 1].
    const RotationMatrix scaled = RotationMatrix() * 1.0000002;
    // The trace of 3.0000006 gives a cosine of 1.0000003, for which an unguarded arccosine would
    // return NaN.
    EXPECT_EQ(scaled.getRotationVector(), Vector3<>());
  }

  TEST(Matrix3x3, ProductsAndTranspose)
  {
    // Rows (1 2 3), (4 5 6), (7 8 10), stored by columns.
    const Matrix3x3<> m(Vector3<>(1, 4, 7), Vector3<>(2, 5, 8), Vector3<>(3, 6, 10));
    // First column minus third: (1, 4, 7) - (3, 6, 10) = (-2, -2, -3).
    EXPECT_EQ(m * Vector3<>(1, 0, -1), Vector3<>(-2, -2, -3));
    EXPECT_EQ(m.transpose()[0], Vector3<>(1, 2, 3));
    // A default Matrix3x3 is the identity.
    EXPECT_EQ(m * Matrix3x3<>(), m);
    EXPECT_EQ((m * m)[0], m * m[0]);
    // Along the first row: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
    EXPECT_DOUBLE_EQ(m.det(), -3.0);
    EXPECT_EQ(Matrix3x3<>(m) - m, Matrix3x3<>() * 0.0);
    expectNear(rz(0.3).invert() * rz(0.3), RotationMatrix());
  }

  TEST(Pose3D, ConcatenateAndInverse)
  {
    const Pose3D a(RotationMatrix::fromRollPitchYaw(0.2, -0.3, 1.1), Vector3<>(0.1, -0.05, 0.3));
    const Pose3D b(RotationMatrix::fromRollPitchYaw(-0.5, 0.4, 0.2), Vector3<>(0.0, 0.2, -0.1));
    const Vector3<> p(0.3, 0.4, -0.2);

    // b placed in a's frame, expressed in a's parent frame.
    Pose3D ab = a;
    // concatenate changes the pose itself and returns a reference to it, so calls can be chained.
    EXPECT_EQ(&ab.concatenate(b), &ab);
    // The combined pose applies b to the point first, then a.
    expectNear(ab * p, a * (b * p));
    expectNear(ab.translation, a.translation + a.rotation * b.translation);

    // Works on a copy because concatenate would modify a, which later checks still need.
    const Pose3D identity = Pose3D(a).concatenate(a.inverse());
    expectNear(identity.rotation, RotationMatrix());
    expectNear(identity.translation, Vector3<>());
    expectNear(a.inverse() * (a * p), p);

    EXPECT_EQ(Pose3D().rotation, RotationMatrix());
    EXPECT_EQ(Pose3D().translation, Vector3<>());
  }
} // namespace
