#pragma once

#include <cmath>
#include <vector>

#include "tools/paramopt/ParamOpt.h"
#include "tools/xnes/Matrix.h"

// Cost landscapes for the optimisers, with the optimum off the origin so that
// a start at 0 is not already the answer.
namespace optimisertest
{
inline double optimumCoordinate(int j) { return 0.5 + 0.1 * j; }

inline double sphere(const double* x, int d)
{
  double sum = 0.0;
  for(int j = 0; j < d; ++j)
    sum += (x[j] - optimumCoordinate(j)) * (x[j] - optimumCoordinate(j));
  return sum;
}

// sum_i 10^(log10Condition * i / (d - 1)) (R (x - c))_i^2 with a fixed rotation R.
class RotatedEllipsoid
{
public:
  RotatedEllipsoid(int d, double log10Condition) : d(d), rotation(xnes::Matrix::identity(unsigned(d))), weights(d)
  {
    for(unsigned k = 0; k < 3; ++k)
    {
      xnes::Matrix v(unsigned(d), 1);
      for(int i = 0; i < d; ++i)
        v[unsigned(i)] = std::sin(1.0 + i * (k + 2) * 0.7);
      rotation = rotation * (xnes::Matrix::identity(unsigned(d)) - v * xnes::Matrix::transpose(v) * (2.0 / v.twonorm2()));
    }
    for(int i = 0; i < d; ++i)
      weights[i] = std::pow(10.0, log10Condition * i / (d - 1));
  }

  double operator()(const double* x) const
  {
    double sum = 0.0;
    for(int i = 0; i < d; ++i)
    {
      double y = 0.0;
      for(int j = 0; j < d; ++j)
        y += rotation(unsigned(i), unsigned(j)) * (x[j] - optimumCoordinate(j));
      sum += weights[i] * y * y;
    }
    return sum;
  }

private:
  int d;
  xnes::Matrix rotation;
  std::vector<double> weights;
};

// Runs the sequential protocol until the best cost is below target or the
// evaluations are spent; returns the best cost.
template <class F> double minimise(ParamOpt& optimiser, int d, F cost, long maxEvaluations, double target)
{
  for(long e = 0; e < maxEvaluations; ++e)
  {
    const double* x = optimiser.nextCandidate();
    optimiser.setFitness(cost(x, d));
    if(e % 64 == 0 && optimiser.getBestFitness() < target)
      break;
  }
  return optimiser.getBestFitness();
}
} // namespace optimisertest
