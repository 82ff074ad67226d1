#pragma once

#include "tools/xnes/Function.h"
#include "tools/xnes/Matrix.h"

#include <vector>

namespace xnes
{

// Exponential natural evolution strategy: a Gaussian search distribution
// (mean, covariance and its symmetric square root A) moved along the natural
// gradient of rank-based utilities. With importanceMixing, samples of the
// previous population are reused where the new distribution would draw them
// as well, so only part of a population needs new evaluations.
class Optimizer
{
public:
  struct Sample
  {
    Matrix z;            // standard normal coordinates of the distribution that drew or kept it
    Matrix x;            // parameter vector, A z + mean at drawing time
    double cost = 1e300; // until evaluated
    double density = 0.0;
  };

  Optimizer(Function& function, double refreshRate, bool importanceMixing, bool baseline);

  // Distribution around start with per-coordinate standard deviations
  // stepSizes (both d x 1); populationSize 0 chooses the default. Draws nothing.
  void init(const Matrix& start, const Matrix& stepSizes, unsigned populationSize);
  void newPopulation();
  // Costs from function.evaluate(x_i, i, data), ranking and one natural-gradient step.
  void update(const void* data);

  unsigned lambda() const { return populationSize; }
  const std::vector<Sample>& samples() const { return population; }
  const Matrix& best() const { return bestX; }
  double bestCost() const { return bestValue; }
  int generation() const { return generations; }
  int evaluations() const { return newSamples; }
  const Matrix& mean() const { return center; }
  double etaMean() const { return learningRateMean; }
  double etaScale() const { return learningRateScale; }
  double etaShape() const { return learningRateShape; }
  const std::vector<double>& utilities() const { return utility; }

private:
  // A, its inverse and its determinant from one decomposition of the covariance.
  void setCovariance(const Matrix& newCovariance);
  void drawFresh(Sample& sample, unsigned d, double normaliser);
  void mixOrReplace(Sample& sample, unsigned d, double normaliser);

  Function& function;
  unsigned populationSize = 0;
  std::vector<Sample> population;
  double learningRateMean = 1.0;
  double learningRateScale = 0.0;
  double learningRateShape = 0.0;
  std::vector<double> utility;
  Matrix center;
  Matrix covariance;
  Matrix A;
  Matrix inverseA; // A to the power -1, kept with A
  double detA = 0.0;
  double refreshRate;
  Matrix previousMean;
  Matrix previousInverseA;
  double previousNormaliser = 0.0;
  int newSamples = 0;
  int generations = 0;
  double normaliser = 0.0;
  Matrix bestX;
  double bestValue = 1e300;
  bool importanceMixing;
  bool baseline;
};

} // namespace xnes
