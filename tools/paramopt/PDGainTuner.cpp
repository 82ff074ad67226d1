#include "tools/paramopt/PDGainTuner.h"

#include <algorithm>
#include <cmath>

PDGainTuner::PDGainTuner(int evaluationLength, bool tuning, double kp, double ki, double kd)
    : evaluationLength(evaluationLength), tuning(tuning), kp(kp), ki(ki), kd(kd)
{
  if(!tuning)
    return;
  // The search starts at zero gains: a trial never starts more aggressive than the bounds allow.
  const double start[2] = {0.0, 0.0};
  const double stepSizes[2] = {kp / 2.0, kd / 2.0};
  optimiser = std::make_unique<CmaesWrapper>();
  optimiser->init(2, populationSize, start, stepSizes);
  candidate = optimiser->nextCandidate();
}

double PDGainTuner::update(double error)
{
  const double change = error - previousError;
  previousError = error;
  if(!tuning)
    return kp * error + kd * change;

  double output = 0.0;
  if(candidate)
    output = std::min(std::fabs(candidate[0]), kp) * error + std::min(std::fabs(candidate[1]), kd) * change;
  errorSum += std::fabs(error);
  if(++calls >= evaluationLength)
    finishTrial();
  return output;
}

void PDGainTuner::finishTrial()
{
  // A trial without any error says nothing about the candidate.
  if(errorSum != 0.0 && optimiser)
    optimiser->setFitness(errorSum);
  if(optimiser)
    candidate = optimiser->nextCandidate();
  errorSum = 0.0;
  calls = 0;
}
