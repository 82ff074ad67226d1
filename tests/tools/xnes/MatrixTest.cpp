/*
 * Tests the dense matrix class: shapes and products, the eigendecomposition of symmetric matrices,
 * and the functions computed for them such as powers, logarithm and determinant. Expected results
 * come either from small diagonal matrices worked out by hand or from rotatedDiagonal(), which
 * builds a dense matrix with a chosen spectrum. Larger cases are checked by rebuilding the matrix
 * from its eigenvectors and eigenvalues, since the vectors themselves are not unique.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/xnes/Matrix.h"

using xnes::Matrix;

namespace
{
Matrix diag2(double a, double b)
{
  // A new matrix is filled with zeros, so only the diagonal needs setting.
  Matrix m(2, 2);
  m(0, 0) = a;
  m(1, 1) = b;
  return m;
}

void expectNear(const Matrix& expected, const Matrix& actual, double tolerance)
{
  // ASSERT leaves this helper on a shape mismatch, before the loops could read outside the smaller
  // matrix.
  ASSERT_EQ(expected.rows(), actual.rows());
  ASSERT_EQ(expected.cols(), actual.cols());
  for(unsigned i = 0; i < expected.rows(); ++i)
    for(unsigned j = 0; j < expected.cols(); ++j)
      EXPECT_NEAR(expected(i, j), actual(i, j), tolerance) << "(" << i << ", " << j << ")";
}

// A symmetric matrix with known spectrum: R diag(values) R^T for a rotation R
// built from Householder reflections of fixed vectors.
Matrix rotatedDiagonal(const std::vector<double>& values)
{
  const unsigned n = unsigned(values.size());
  Matrix R = Matrix::identity(n);
  for(unsigned k = 0; k < 3; ++k)
  {
    Matrix v(n, 1);
    for(unsigned i = 0; i < n; ++i)
      v[i] = std::sin(1.0 + i * (k + 2) * 0.7);
    // I - 2 v v^T / (v^T v) is orthogonal for any nonzero v, whatever its length. The product of
    // such factors is orthogonal too, so the values given stay the eigenvalues.
    const Matrix H = Matrix::identity(n) - v * Matrix::transpose(v) * (2.0 / v.twonorm2());
    R = R * H;
  }
  Matrix D(n, 1, values.data());
  return Matrix::reconstruct(R, D);
}
} // namespace

TEST(Matrix, ConstructionsAndShapes)
{
  Matrix m = Matrix::ones(2, 2);
  // Resizing clears the contents even when the shape stays the same: the ones must be gone.
  m.resize(2, 2);
  expectNear(Matrix(2, 2), m, 0.0);

  const double values[] = {1, 2, 3, 4, 5, 6};
  const Matrix a(2, 3, values);
  const Matrix t = Matrix::transpose(a);
  EXPECT_EQ(3u, t.rows());
  EXPECT_EQ(6.0, t(2, 1));
  const Matrix p = a * t; // 2 x 2: (14 32; 32 77)
  EXPECT_EQ(14.0, p(0, 0));
  EXPECT_EQ(32.0, p(0, 1));
  EXPECT_EQ(77.0, p(1, 1));
  EXPECT_EQ(91.0, p.trace());
  // twonorm2 is the squared norm, 1 + 4 + 9 + 16 + 25 + 36 = 91, which is also the trace of a *
  // a^T.
  EXPECT_EQ(91.0, Matrix(2, 3, values).twonorm2());

  EXPECT_EQ(0u, Matrix::diagonal(a).rows()); // neither square nor a column
  const Matrix column = Matrix::diagonal(p);
  EXPECT_EQ(2u, column.rows());
  EXPECT_EQ(77.0, column[1]);
  // diagonal() works both ways: a square matrix gives its diagonal as a column, a column gives a
  // diagonal matrix.
  EXPECT_EQ(diag2(14, 77), Matrix::diagonal(column));

  Matrix copy = a;
  copy(0, 0) = 100.0;
  EXPECT_EQ(1.0, a(0, 0)) << "copies are deep";
}

TEST(Matrix, EigenDecompositionOrdersByDecreasingEigenvalue)
{
  Matrix Q, D;
  diag2(1, 3).eig(Q, D);
  EXPECT_DOUBLE_EQ(3.0, D[0]);
  EXPECT_DOUBLE_EQ(1.0, D[1]);
  EXPECT_NEAR(0.0, Q(0, 0), 1e-15);
  // Eigenvectors are the columns of Q, so the first one, for eigenvalue 3, is the second axis. Its
  // sign is arbitrary, hence fabs.
  EXPECT_NEAR(1.0, std::fabs(Q(1, 0)), 1e-15);
  EXPECT_NEAR(1.0, std::fabs(Q(0, 1)), 1e-15);
  EXPECT_NEAR(0.0, Q(1, 1), 1e-15);

  Matrix one(1, 1);
  one[0] = -2.5;
  // Q and D still have the shapes of the 2 x 2 case and must be resized by the call.
  one.eig(Q, D);
  EXPECT_EQ(-2.5, D[0]);
  EXPECT_EQ(1.0, Q[0]);
}

TEST(Matrix, EigenDecompositionRebuildsDenseSymmetricMatrices)
{
  for(unsigned n : {2u, 3u, 8u, 20u, 96u})
  {
    std::vector<double> values(n);
    // Magnitudes run from 1 to just under 1000, and each fourth value is negative. Ordering must
    // therefore go by signed value: for n = 8, about -13.3 at i = 3 belongs after 1.
    for(unsigned i = 0; i < n; ++i)
      values[i] = std::pow(10.0, 3.0 * i / n) * (i % 4 == 3 ? -1.0 : 1.0);
    const Matrix A = rotatedDiagonal(values);
    Matrix Q, D;
    A.eig(Q, D);
    // Written as i + 1 < n because n is unsigned.
    for(unsigned i = 0; i + 1 < n; ++i)
      EXPECT_GE(D[i], D[i + 1]) << "n " << n;
    // The tolerance is relative to the largest eigenvalues, which approach 1000.
    expectNear(A, Matrix::reconstruct(Q, D), 1e-9 * 1000);
    expectNear(Matrix::identity(n), Matrix::transpose(Q) * Q, 1e-12);
  }
}

TEST(Matrix, FunctionsOfSymmetricMatrices)
{
  const Matrix m = diag2(4, 9);
  expectNear(diag2(2, 3), m.pow(0.5), 1e-14);
  expectNear(diag2(0.25, 1.0 / 9.0), m.pow(-1.0), 1e-15);
  EXPECT_NEAR(36.0, m.det(), 1e-12);
  EXPECT_NEAR(std::log(36.0), m.logdet(), 1e-14);
  expectNear(Matrix::identity(2), Matrix(2, 2).exp(), 0.0);
  // log() needs positive eigenvalues, here 4 and 9.
  expectNear(m, m.log().exp(), 1e-13);

  // A dense positive definite matrix: the square root squares back and the
  // inverse is an inverse.
  const Matrix A = rotatedDiagonal({5.0, 2.0, 0.5, 0.01});
  const Matrix root = A.pow(0.5);
  expectNear(A, root * root, 1e-12);
  // The eigenvalues span a factor of 500, from 0.01 to 5, which magnifies rounding in the inverse;
  // the tolerance is wider than for the root.
  expectNear(Matrix::identity(4), A * A.pow(-1.0), 1e-11);
  EXPECT_NEAR(5.0 * 2.0 * 0.5 * 0.01, A.det(), 1e-14);
}
