/*
 * Minimises a cost by repeatedly sampling a Gaussian and moving it towards the better samples.
 * After init(), callers alternate newPopulation(), which draws or reuses samples, and update(),
 * which evaluates and sorts them, then shifts the mean and covariance. update() also saves the
 * outgoing distribution, because the next newPopulation() compares old and new densities when
 * mixing.
 */
#include "tools/xnes/Optimizer.h"

#include "tools/xnes/Random.h"

#include <algorithm>
#include <cmath>

namespace xnes
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double unevaluated = 1e300;
} // namespace

Optimizer::Optimizer(Function& function, double refreshRate, bool importanceMixing, bool baseline)
    : function(function), refreshRate(refreshRate), importanceMixing(importanceMixing), baseline(baseline)
{
}

void Optimizer::init(const Matrix& start, const Matrix& stepSizes, unsigned requestedSize)
{
  const unsigned d = start.rows();
  if(requestedSize != 0)
    populationSize = requestedSize;
  else if(importanceMixing)
    populationSize = 10 * d + 4;
  else
  {
    // Without mixing, d = 3 gives max(5, min(3, 7)) = 5 and d = 20 gives min(20, 12) = 12.
    const int byDimension = 4 + int(std::floor(3.0 * std::log(double(d))));
    populationSize = unsigned(std::max(5, std::min(int(d), byDimension)));
  }

  utility.assign(populationSize, 0.0);
  double sum = 0.0;
  for(unsigned i = 0; i < populationSize; ++i)
  {
    // Only the better half gets weight: for 5 samples the normalised utilities are about 0.73,
    // 0.27, 0, 0, 0. The baseline subtracts 0.2 from each, so they sum to 0.
    utility[i] = std::max(0.0, std::log(std::floor(populationSize / 2.0) + 1.0) - std::log(i + 1.0));
    sum += utility[i];
  }
  for(double& u : utility)
  {
    u /= sum;
    if(baseline)
      u -= 1.0 / populationSize;
  }

  if(importanceMixing)
  {
    const double spread = d > 1 ? d * std::log2(double(d)) : 1.0;
    learningRateScale = learningRateShape = d > 1 ? std::min(1.0, 0.12 * populationSize / spread) : 1.0;
  }
  else
  {
    learningRateScale = std::min(1.0, populationSize / (2.0 * d));
    learningRateShape = std::min(1.0, populationSize / (d * (d + 1) / 2.0));
  }
  learningRateMean = 1.0;

  center = start;
  Matrix initialCovariance(d, d);
  for(unsigned j = 0; j < d; ++j)
    initialCovariance(j, j) = stepSizes[j] * stepSizes[j];
  setCovariance(initialCovariance);
  previousNormaliser = 0.0;
  population.assign(populationSize, Sample());
  for(Sample& s : population)
  {
    s.z.resize(d, 1);
    s.x.resize(d, 1);
  }
  bestX.resize(d, 1);
  bestValue = unevaluated;
  generations = 0;
  newSamples = 0;
}

// Needs positive eigenvalues, since each root is also inverted.
void Optimizer::setCovariance(const Matrix& newCovariance)
{
  // A = Sigma^(1/2) shares Sigma's eigenvectors, so one decomposition gives A,
  // its inverse and its determinant (the O(d^3) step dominates a generation).
  covariance = newCovariance;
  Matrix Q, D;
  covariance.eig(Q, D);
  Matrix root(D.rows(), 1), inverseRoot(D.rows(), 1);
  detA = 1.0;
  for(unsigned i = 0; i < D.rows(); ++i)
  {
    root[i] = std::sqrt(D[i]);
    inverseRoot[i] = 1.0 / root[i];
    detA *= root[i];
  }
  A = Matrix::reconstruct(Q, root);
  inverseA = Matrix::reconstruct(Q, inverseRoot);
}

void Optimizer::drawFresh(Sample& sample, unsigned d, double norm)
{
  for(unsigned j = 0; j < d; ++j)
    sample.z[j] = random::gaussian();
  // z is already A^-1 (x - mean), so its length gives the density without the inverse.
  sample.density = std::exp(-0.5 * sample.z.twonorm2()) / norm;
  sample.x = A * sample.z + center;
}

void Optimizer::mixOrReplace(Sample& sample, unsigned d, double norm)
{
  const Matrix w = inverseA * (sample.x - center);
  const double pNew = std::exp(-0.5 * w.twonorm2()) / norm;
  // sample.density still belongs to the previous distribution. With refreshRate 0.1 and half the
  // old density, a sample is kept with probability 0.45; x stays and only its coordinates change.
  const double ratio = (1.0 - refreshRate) * pNew / sample.density;
  if(std::min(ratio, 1.0) >= random::uniform())
  {
    sample.z = w;
    sample.density = pNew;
    return;
  }
  double acceptance;
  do
  {
    for(unsigned j = 0; j < d; ++j)
      sample.z[j] = random::gaussian();
    sample.x = A * sample.z + center;
    sample.density = std::exp(-0.5 * sample.z.twonorm2()) / norm;
    const double pOld =
        std::exp(-0.5 * (previousInverseA * (sample.x - previousMean)).twonorm2()) / previousNormaliser;
    // A collapsed distribution makes the densities overflow (NaN ratios); the
    // refresh rate then still bounds the number of draws.
    const double fresh = 1.0 - pOld / sample.density;
    // Favours regions the old distribution covered too thinly: if pOld is 0.7 of the new density,
    // the draw passes with probability 0.3, and never with less than refreshRate.
    acceptance = fresh > refreshRate ? fresh : refreshRate;
  } while(!(acceptance >= random::uniform()));
  sample.cost = unevaluated;
  ++newSamples;
}

void Optimizer::newPopulation()
{
  const unsigned d = center.rows();
  const double norm = std::pow(twoPi, d / 2.0) * detA;
  // The first population after init() has no earlier densities to compare, so it is drawn entirely
  // fresh.
  if(importanceMixing && newSamples > 0)
  {
    for(Sample& s : population)
      mixOrReplace(s, d, norm);
  }
  else
    for(Sample& s : population)
    {
      drawFresh(s, d, norm);
      s.cost = unevaluated;
      ++newSamples;
    }
  ++generations;
  normaliser = norm;
}

void Optimizer::update(const void* data)
{
  const unsigned d = center.rows();
  // Index i is the position before sorting, so precomputed costs must follow the order of
  // samples() at this point.
  for(unsigned i = 0; i < populationSize; ++i)
    population[i].cost = function.evaluate(population[i].x, i, data, nullptr);
  std::sort(population.begin(), population.end(),
            [](const Sample& a, const Sample& b) { return a.cost < b.cost; });
  if(bestValue > population[0].cost)
  {
    bestValue = population[0].cost;
    bestX = population[0].x;
  }

  Matrix gradientMean(d, 1);
  Matrix gradientShape(d, d);
  const Matrix identity = Matrix::identity(d);
  // Samples are sorted by cost, so without a baseline the first zero utility ends the useful ones.
  for(unsigned i = 0; i < populationSize && utility[i] != 0.0; ++i)
  {
    gradientMean += population[i].z * utility[i];
    gradientShape += (population[i].z * Matrix::transpose(population[i].z) - identity) * utility[i];
  }

  // Must be saved before the mean and covariance change below.
  previousMean = center;
  previousInverseA = inverseA;
  previousNormaliser = normaliser;

  center += A * (gradientMean * learningRateMean);
  // Splits the step: the trace of E is learningRateScale times the gradient's, changing overall
  // size, while the trace-free part moves at learningRateShape.
  const Matrix E = gradientShape * learningRateShape +
                   identity * ((learningRateScale - learningRateShape) * gradientShape.trace() / d);
  // The exponential has positive eigenvalues, which keeps the covariance positive definite
  // whatever the gradient's sign.
  setCovariance(A * E.exp() * A);
}

} // namespace xnes
