#pragma once

// Black-box parameter optimiser: proposes candidate vectors of a fixed
// dimension d, takes a cost for each (lower is better) and improves its
// proposals generation by generation.
//
// Sequential protocol: after the back end's own set-up, repeat
//   x = nextCandidate(); cost = measure(x); setFitness(cost);
// The returned arrays belong to the optimiser and stay valid until the next
// call that reports a cost or changes the population.
//
// Population-wise protocol (back ends that keep a population): for every i,
// getCandidate(i), measure, setCandidateFitness(i, cost); then update().
class ParamOpt
{
public:
  virtual ~ParamOpt() = default;

  virtual void reset() {}
  virtual const double* nextCandidate() = 0;
  virtual void setFitness(double cost) = 0;
  virtual const double* getCandidate(int) { return nullptr; }
  virtual void setCandidateFitness(int, double) {}
  virtual void update() {}
  virtual double getBestFitness() = 0;
  virtual const double* getBestParameters() = 0;
  virtual int getGeneration() { return 0; }
  virtual const double* getMean() { return nullptr; }
  virtual const double* getStdDev() { return nullptr; }
  virtual void save(const char*) {}
};
