/*
 * Tests the general matrix template: inversion with its error codes, products, transpose, default
 * values and the texts of MVException. Matrices are built from and indexed by columns, so m[j][i]
 * is row i of column j throughout. The float inversion cases form a table run by one parameterized
 * test, which expects either the inverse columns or an exception code. The double tests then show
 * that the numeric limits depend on the element type.
 */
#include <gtest/gtest.h>

#include <string>

#include "math/Matrix.h"

namespace
{
  using V2f = Vector<2, float>;
  using M2f = Matrix<2, 2, float>;
  using V2d = Vector<2, double>;
  using M2d = Matrix<2, 2, double>;

  struct FloatInversionCase
  {
    const char* name;
    V2f c0, c1;
    int code; // 0: inverts to e0, e1
    V2f e0, e1;
  };

  // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
  // raw bytes of the struct.
  void PrintTo(const FloatInversionCase& c, std::ostream* os) { *os << c.name; }

  class FloatInversion : public testing::TestWithParam<FloatInversionCase> {};

  TEST_P(FloatInversion, GivesInverseOrCode)
  {
    const FloatInversionCase& t = GetParam();
    const M2f m(t.c0, t.c1);
    // Kept to prove at the end that invert leaves its object alone, also when it throws halfway.
    const M2f before = m;
    if(t.code == 0)
    {
      const M2f inverse = m.invert();
      for(int j = 0; j < 2; ++j)
        for(int i = 0; i < 2; ++i)
          EXPECT_FLOAT_EQ(inverse[j][i], (j == 0 ? t.e0 : t.e1)[i]) << "row " << i << " column " << j;
    }
    else
    {
      // Caught by hand because the code inside the exception matters, not just its type.
      try
      {
        m.invert();
        ADD_FAILURE() << "no exception";
      }
      catch(const MVException& e)
      {
        EXPECT_EQ(e.code, t.code);
      }
    }
    EXPECT_EQ(m, before);
  }

  // General is the matrix with rows (1 2) and (3 4): its determinant is -2, so the inverse has
  // rows (-2 1) and (1.5 -0.5), listed here by columns. The generator at the end turns each name
  // into a test name, so names must be unique and usable as identifiers.
  INSTANTIATE_TEST_SUITE_P(
    Matrix2x2, FloatInversion,
    testing::Values(
      FloatInversionCase{"Diagonal", V2f(2, 0), V2f(0, 4), 0, V2f(0.5f, 0), V2f(0, 0.25f)},
      FloatInversionCase{"General", V2f(1, 3), V2f(2, 4), 0, V2f(-2, 1.5f), V2f(1, -0.5f)},
      FloatInversionCase{"ZeroFirstPivotNeedsSwap", V2f(0, 1), V2f(1, 0), 0, V2f(0, 1), V2f(1, 0)},
      FloatInversionCase{"TinyPositivePivot", V2f(1, 0), V2f(0, 1e-20f), MVException::DivByPosZero, {}, {}},
      FloatInversionCase{"TinyNegativePivot", V2f(1, 0), V2f(0, -1e-20f), MVException::DivByNegZero, {}, {}},
      FloatInversionCase{"ExactZeroPivotCountsNegative", V2f(1, 1), V2f(1, 1), MVException::DivByNegZero, {}, {}},
      // Equal magnitudes in row 0: the first column stays the pivot, which
      // leaves +1e-20 as the second pivot; the second column would leave -1e-20.
      FloatInversionCase{"TieKeepsEarlierColumn", V2f(1, 0), V2f(1, 1e-20f), MVException::DivByPosZero, {}, {}},
      FloatInversionCase{"AllZero", V2f(0, 0), V2f(0, 0), MVException::DivByNegZero, {}, {}},
      FloatInversionCase{"PositiveInfiniteQuotient", V2f(1, 1e10f), V2f(0, 1e-10f), MVException::PosInfValue, {}, {}},
      FloatInversionCase{"NegativeInfiniteQuotient", V2f(1, -1e10f), V2f(0, 1e-10f), MVException::NegInfValue, {},
                         {}}),
    [](const testing::TestParamInfo<FloatInversionCase>& info) { return std::string(info.param.name); });

  TEST(MatrixInversion, DoubleHasWiderLimits)
  {
    // The float instance throws code 3 for this matrix (quotient 1e20 > 1e18).
    const M2d m(V2d(1, 1e10), V2d(0, 1e-10));
    const M2d inverse = m.invert();
    EXPECT_DOUBLE_EQ(inverse[0][0], 1);
    // Clearing the 1e10 in row 1 takes 1e10 / 1e-10 = 1e20 times the second column, which double
    // accepts.
    EXPECT_DOUBLE_EQ(inverse[0][1], -1e20);
    EXPECT_DOUBLE_EQ(inverse[1][0], 0);
    EXPECT_DOUBLE_EQ(inverse[1][1], 1e10);

    // These two bracket the pivot limit for double: 1e-160 counts as zero, 1e-140 does not.
    EXPECT_THROW(M2d(V2d(1, 0), V2d(0, 1e-160)).invert(), MVException);
    EXPECT_NO_THROW(M2d(V2d(1, 0), V2d(0, 1e-140)).invert());
  }

  TEST(MatrixInversion, LargerSquareMatricesInvert)
  {
    using V4 = Vector<4, double>;
    const Matrix<4, 4, double> m(V4(4, 1, 0, 2), V4(1, 5, 1, 0), V4(0, 2, 6, 1), V4(1, 0, 1, 3));
    const Matrix<4, 4, double> product = m * m.invert();
    for(int j = 0; j < 4; ++j)
      for(int i = 0; i < 4; ++i)
        EXPECT_NEAR(product[j][i], i == j ? 1.0 : 0.0, 1e-12);
  }

  TEST(Matrix, ColumnStorageProductsAndTranspose)
  {
    // Two rows, three columns: element (i, j) is c[j][i].
    const Matrix<2, 3, double> a(V2d(1, 4), V2d(2, 5), V2d(3, 6));
    const Vector<3, double> x(1, 0, -1);
    // First column minus third: (1, 4) - (3, 6) = (-2, -2).
    EXPECT_EQ(a * x, V2d(-2, -2));

    const Matrix<3, 2, double> at = a.transpose();
    // The extra parentheses keep the comma in the template arguments from splitting the macro
    // arguments.
    EXPECT_EQ(at[0], (Vector<3, double>(1, 2, 3)));
    EXPECT_EQ(at[1], (Vector<3, double>(4, 5, 6)));

    const M2d aat = a * at; // [[14, 32], [32, 77]]
    EXPECT_EQ(aat, M2d(V2d(14, 32), V2d(32, 77)));
    // A default matrix of this template is all zero, not the identity.
    EXPECT_EQ(M2d(), M2d(V2d(0, 0), V2d(0, 0)));
    EXPECT_EQ((Vector<4, float>()), (Vector<4, float>(0, 0, 0, 0)));
  }

  TEST(MVException, Descriptions)
  {
    // Codes on both sides of the known 1 to 6 must fall back to "Unknown".
    const struct
    {
      int code;
      const char* text;
    } cases[] = {
      {0, "Unknown"},
      {1, "Division by (positive) zero"},
      {2, "Division by (negative) zero"},
      {3, "Infinite (positive) value"},
      {4, "Infinite (negative) value"},
      {5, "Determinant negative"},
      {6, "Determinant close to zero"},
      {7, "Unknown"},
      {-1, "Unknown"},
    };
    for(const auto& c : cases)
      EXPECT_STREQ(MVException(c.code).getDescription(), c.text) << "code " << c.code;
  }
} // namespace
