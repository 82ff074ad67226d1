/*
 * Evaluates parametric curves over frame numbers and copies their parameters to and from one flat
 * array. Simple curves keep their numbers in a vector of their own, while the piecewise ones hold
 * none and pass the array on piece by piece. Pieces must therefore be added before the parameters
 * are set. Evaluation walks the pieces from the start, summing widths to find each one's local
 * origin.
 */
#include "tools/motioncurves/Function.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double unitsPerFrame = 0.005;
}

void Function::setParameters(const double* values) { std::copy(values, values + parameters.size(), parameters.begin()); }

void Function::getParameters(double* out) const { std::copy(parameters.begin(), parameters.end(), out); }

double Polynomial::value(double x) const
{
  const double u = unitsPerFrame * x;
  double sum = 0.0, power = 1.0;
  for(double p : parameters)
  {
    sum += p * power;
    power *= u;
  }
  return sum;
}

double Gaussian::value(double x) const
{
  const double d = x - parameters[0];
  return std::exp(-d * d / (2.0 * parameters[1] * parameters[1]));
}

double Sigmoid::value(double x) const { return 1.0 / (1.0 + std::exp(-(x - parameters[0]) / parameters[1])); }

double LinearBasisFunc::value(double x) const
{
  // Clamps negative counts before the cast, which would turn -1 into a huge size, and leaves
  // weights without a basis curve unused.
  const std::size_t k = std::min<std::size_t>(std::size_t(std::max(basisCount, 0)), bases.size());
  double sum = parameters[0];
  for(std::size_t i = 0; i < k; ++i)
    sum += parameters[i + 1] * bases[i]->value(x);
  return sum;
}

void PiecewiseFunc::addPiece(Function* piece, double width)
{
  pieces.push_back(piece);
  widths.push_back(width);
  totalParameters += piece->numParameters();
}

void PiecewiseFunc::setParameters(const double* values)
{
  for(Function* piece : pieces)
  {
    piece->setParameters(values);
    values += piece->numParameters();
  }
}

void PiecewiseFunc::getParameters(double* out) const
{
  for(const Function* piece : pieces)
  {
    piece->getParameters(out);
    out += piece->numParameters();
  }
}

double PiecewiseFunc::value(double x) const
{
  if(pieces.empty())
    return 0.0;
  // With start 0 and widths 10 and 20, x = 10 gives the second piece 0, and x = 35 gives it 25.
  double s = start;
  for(std::size_t i = 0; i < pieces.size(); ++i)
  {
    // A value exactly at a piece's end belongs to the next piece.
    if(s + widths[i] > x || i + 1 == pieces.size())
      return pieces[i]->value(x - s);
    s += widths[i];
  }
  return 0.0;
}

double LocallyWeightedFunc::value(double x) const
{
  double weighted = 0.0, weights = 0.0;
  double s = start;
  for(std::size_t i = 0; i < pieces.size(); ++i)
  {
    const double centre = s + 0.5 * widths[i];
    const double w = weight->value(std::fabs(x - centre));
    weighted += w * pieces[i]->value(x - s);
    weights += w;
    s += widths[i];
  }
  return weighted / weights;
}
