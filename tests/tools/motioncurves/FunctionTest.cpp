/*
 * Checks curves that are evaluated from a settable list of parameters, first the elementary ones
 * and then those composed of others. A composed curve is handed pointers to its parts, so the
 * parts have to outlive it. A piecewise curve also splits one flat parameter array among its
 * pieces and gives each an argument counted from that piece's own start. The tests mostly set
 * parameters, evaluate at points worked out by hand and, in places, read the parameters back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/motioncurves/Function.h"

namespace
{
// A curve that reports the argument it was evaluated at, offset by its one parameter.
class Probe : public Function
{
public:
  Probe() : Function(1) {}
  double value(double x) const override { return x + parameters[0]; }
};

class Constant : public Function
{
public:
  explicit Constant(double c) : Function(0), c(c) {}
  double value(double) const override { return c; }
  double c;
};
} // namespace

TEST(MotionCurves, ElementaryCurves)
{
  Polynomial empty(0);
  EXPECT_EQ(0, empty.numParameters());
  // With no coefficients the sum is empty, so the value is 0 wherever it is taken.
  EXPECT_EQ(0.0, empty.value(40.0));
  Polynomial line(2);
  const double coefficients[] = {1.0, 2.0};
  line.setParameters(coefficients);
  EXPECT_EQ(1.0, line.value(0.0));
  // The argument is scaled by 0.005 before use: 1 + 2 * (100 * 0.005) = 2.
  EXPECT_EQ(2.0, line.value(100.0)) << "one frame is 0.005 units";

  Sigmoid sigmoid;
  const double sigmoidParameters[] = {30.0, 4.0};
  sigmoid.setParameters(sigmoidParameters);
  EXPECT_EQ(0.5, sigmoid.value(30.0));
  // The exponent is the distance from the centre over the width: (40 - 30) / 4 = 2.5.
  EXPECT_NEAR(1.0 / (1.0 + std::exp(-2.5)), sigmoid.value(40.0), 1e-15);

  Gaussian gaussian;
  const double gaussianParameters[] = {10.0, 2.0};
  gaussian.setParameters(gaussianParameters);
  EXPECT_EQ(1.0, gaussian.value(10.0));
  // The point lies sqrt(8) from the centre. Its square over twice the squared width is 8 / (2 * 4)
  // = 1, hence exp(-1).
  EXPECT_NEAR(std::exp(-1.0), gaussian.value(12.0 + 0.8284271247461903), 1e-12);
  double out[2];
  gaussian.getParameters(out);
  EXPECT_EQ(10.0, out[0]);
  EXPECT_EQ(2.0, out[1]);
}

TEST(MotionCurves, LinearBasisUsesEveryBasisCurve)
{
  std::vector<Sigmoid> bases(7);
  SigmoidLinearBasisFunc curve(7);
  for(int k = 0; k < 7; ++k)
  {
    // The centres run from 0 to 60. Even the farthest one still adds about 0.0001 at 33, so
    // leaving out any basis would show.
    const double p[] = {10.0 * k, 3.0};
    bases[k].setParameters(p);
    curve.addBasis(&bases[k]);
  }
  EXPECT_EQ(8, curve.numParameters());
  std::vector<double> weights(8, 0.0);
  // Parameter 0 is the offset and parameter k weighs basis k - 1, which is why seven bases need
  // eight parameters.
  weights[0] = 0.25;
  curve.setParameters(weights.data());
  EXPECT_EQ(0.25, curve.value(33.0)) << "only the offset";
  for(int k = 1; k <= 7; ++k)
  {
    std::vector<double> one = weights;
    one[k] = 1.0;
    curve.setParameters(one.data());
    EXPECT_NE(0.25, curve.value(33.0)) << "basis " << k - 1;
  }
  LinearBasisFunc withoutBases(3);
  const double p[] = {1.5, 2, 3, 4};
  // Four parameters are taken, but with no basis added the offset alone counts.
  withoutBases.setParameters(p);
  EXPECT_EQ(1.5, withoutBases.value(7.0));
}

TEST(MotionCurves, PiecewisePiecesAndParameterOrder)
{
  Probe first, second;
  PiecewiseFunc curve(0.0);
  curve.addPiece(&first, 50.0);
  curve.addPiece(&second, 50.0);
  // The large second offset shows which piece answered, and the remainder shows its local
  // argument. At 99 the second piece sees 49 and returns 1049. The boundary at 50 belongs to the
  // later piece.
  const double p[] = {0.0, 1000.0};
  curve.setParameters(p);
  EXPECT_EQ(2, curve.numParameters());
  EXPECT_EQ(49.5, curve.value(49.5)) << "piece 0 at local 49.5";
  EXPECT_EQ(1000.0, curve.value(50.0)) << "piece 1 at local 0";
  EXPECT_EQ(1049.0, curve.value(99.0));
  double out[2];
  curve.getParameters(out);
  EXPECT_EQ(0.0, out[0]);
  EXPECT_EQ(1000.0, out[1]);

  Polynomial a(3), b(2);
  PiecewiseFunc mixed(10.0);
  mixed.addPiece(&a, 20.0);
  mixed.addPiece(&b, 20.0);
  // The first piece takes 1, 2, 3 and the second 4, 5. The curve starts at 10, so 10 and 30 are
  // the local zeros of the pieces, where each returns its first coefficient.
  const double values[] = {1, 2, 3, 4, 5};
  mixed.setParameters(values);
  double back[5];
  mixed.getParameters(back);
  EXPECT_EQ(std::vector<double>(values, values + 5), std::vector<double>(back, back + 5));
  EXPECT_EQ(1.0, mixed.value(10.0));
  EXPECT_EQ(4.0, mixed.value(30.0));
}

TEST(MotionCurves, LocallyWeightedConstantStaysConstant)
{
  Gaussian weight;
  const double w[] = {0.0, 15.0};
  weight.setParameters(w);
  Constant c1(0.7), c2(0.7), c3(0.7);
  LocallyWeightedFunc curve(&weight, 5.0);
  curve.addPiece(&c1, 10.0);
  curve.addPiece(&c2, 30.0);
  curve.addPiece(&c3, 20.0);
  // The pieces cover 5 to 65, so 0 and 90 lie outside. The weights must add up to one there too
  // for the constant to survive.
  for(double x : {0.0, 5.0, 17.3, 40.0, 64.9, 90.0})
    EXPECT_NEAR(0.7, curve.value(x), 1e-15) << x;
  c3.c = 1.7; // a nearer piece weighs more
  EXPECT_LT(curve.value(10.0), curve.value(60.0));
}
