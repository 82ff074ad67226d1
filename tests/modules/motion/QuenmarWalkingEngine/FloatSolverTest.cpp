// The float linear solvers of the pendulum players: Gaussian elimination with
// partial pivoting on copies, false on an exactly zero pivot.

#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using V2 = Vector<2, float>;
using V3 = Vector<3, float>;
using V4 = Vector<4, float>;
using M2 = Matrix<2, 2, float>;
using M3 = Matrix<3, 3, float>;
using M4 = Matrix<4, 4, float>;

// A x for checking a solution.
template <int n> Vector<n, float> times(const Matrix<n, n, float>& a, const Vector<n, float>& x)
{
  return a * x;
}
} // namespace

TEST(FloatSolverTest, IdentityReturnsTheRightHandSide)
{
  V3 x;
  ASSERT_TRUE(M3::identity().solve(V3(1.f, -2.f, 3.5f), x));
  EXPECT_EQ(x, V3(1.f, -2.f, 3.5f));
  V4 y;
  ASSERT_TRUE(M4::identity().solve(V4(4.f, 3.f, 2.f, 1.f), y));
  EXPECT_EQ(y, V4(4.f, 3.f, 2.f, 1.f));
}

TEST(FloatSolverTest, ZeroFirstColumnFailsAndLeavesTheSolution)
{
  // Columns are given: the first is all zero.
  const M3 a(V3(0.f, 0.f, 0.f), V3(1.f, 2.f, 3.f), V3(4.f, 5.f, 7.f));
  V3 x(9.f, 9.f, 9.f);
  EXPECT_FALSE(a.solve(V3(1.f, 1.f, 1.f), x));
  EXPECT_EQ(x, V3(9.f, 9.f, 9.f));

  const M2 b(V2(0.f, 0.f), V2(1.f, 2.f));
  V2 y(7.f, 7.f);
  EXPECT_FALSE(b.solve(V2(1.f, 1.f), y));
  EXPECT_EQ(y, V2(7.f, 7.f));
}

TEST(FloatSolverTest, SingularAfterTheFirstPivotFails)
{
  // Second row twice the first: the second pivot cancels to exactly 0.
  const M2 a(V2(1.f, 2.f), V2(3.f, 6.f));
  V2 x(5.f, 5.f);
  EXPECT_FALSE(a.solve(V2(1.f, 2.f), x));
  EXPECT_EQ(x, V2(5.f, 5.f));

  const M4 b(V4(1.f, 0.f, 0.f, 1.f), V4(0.f, 1.f, 0.f, 1.f), V4(0.f, 0.f, 1.f, 1.f), V4(0.f, 0.f, 0.f, 0.f));
  V4 y;
  EXPECT_FALSE(b.solve(V4(1.f, 1.f, 1.f, 1.f), y));
}

TEST(FloatSolverTest, RowExchangeInTheFirstColumn)
{
  // Element (0, 0) is 0, (1, 0) is not: rows 0 and 1 swap.
  const M3 a(V3(0.f, 2.f, 1.f), V3(1.f, 1.f, 0.f), V3(3.f, 0.f, 1.f));
  const V3 expected(1.f, -2.f, 0.5f);
  const V3 b = times(a, expected);
  V3 x;
  ASSERT_TRUE(a.solve(b, x));
  for(int i = 0; i < 3; ++i)
    EXPECT_NEAR(x[i], expected[i], 1e-5f) << i;
}

TEST(FloatSolverTest, FourByFourMovingPivotSystem)
{
  // The shape the pendulum player solves: position and velocity at two times.
  const float k = 6.165f;
  const float ts = -0.1f;
  const float te = 0.125f;
  const M4 a(V4(1.f, 0.f, 1.f, 0.f), V4(te, 1.f, ts, 1.f),
             V4(std::cosh(k * te), k * std::sinh(k * te), std::cosh(k * ts), k * std::sinh(k * ts)),
             V4(std::sinh(k * te) / k, std::cosh(k * te), std::sinh(k * ts) / k, std::cosh(k * ts)));
  const V4 expected(15.f, 20.f, -3.f, 40.f);
  V4 x;
  ASSERT_TRUE(a.solve(times(a, expected), x));
  for(int i = 0; i < 4; ++i)
    EXPECT_NEAR(x[i], expected[i], 1e-3f) << i;
}

TEST(FloatSolverTest, EqualMagnitudesKeepTheEarlierRowAsPivot)
{
  // Rows (1, 1, 0), (1, 0, 1), (0.5, 0.5, 1e-8): column 0 has two equal
  // largest magnitudes. With row 0 as pivot the last pivot is 1e-8 and the
  // system is solved; with row 1 the float rounding cancels it to 0.
  const M3 a(V3(1.f, 1.f, 0.5f), V3(1.f, 0.f, 0.5f), V3(0.f, 1.f, 1e-8f));
  V3 x;
  EXPECT_TRUE(a.solve(V3(1.f, 1.f, 1.f), x));
}

TEST(FloatSolverTest, NotANumberPivotDoesNotCountAsZero)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const M2 a(V2(nan, 1.f), V2(0.f, 1.f));
  V2 x(3.f, 3.f);
  EXPECT_TRUE(a.solve(V2(1.f, 1.f), x));
  EXPECT_TRUE(std::isnan(x[0]));
}

TEST(FloatSolverTest, MatrixAndRightHandSideStayUnchanged)
{
  const M3 a(V3(2.f, 1.f, 0.f), V3(1.f, 3.f, 1.f), V3(0.f, 1.f, 4.f));
  const M3 before = a;
  const V3 b(1.f, 2.f, 3.f);
  V3 x;
  ASSERT_TRUE(a.solve(b, x));
  EXPECT_EQ(a, before);
  EXPECT_EQ(b, V3(1.f, 2.f, 3.f));
  const V3 check = times(a, x);
  for(int i = 0; i < 3; ++i)
    EXPECT_NEAR(check[i], b[i], 1e-5f);
}
