#pragma once

#include "tools/paramopt/ParamOpt.h"

#include <vector>

struct cmaes_t;

// ParamOpt over the CMA-ES kit. Every lambda-th setFitness completes a
// generation: the distribution is updated and a new population is sampled.
// The kit seeds itself from the clock, so runs differ.
class CmaesWrapper : public ParamOpt
{
public:
  CmaesWrapper();
  ~CmaesWrapper() override;
  CmaesWrapper(const CmaesWrapper&) = delete;
  CmaesWrapper& operator=(const CmaesWrapper&) = delete;

  // start and stdDev (d doubles each) are copied; null leaves the kit's default.
  void init(int dim, int lambda, const double* start, const double* stdDev);
  // Continues from the last record that save() appended to path, with a fresh
  // population and the generation count from 0. False, after a message naming
  // the file, when no usable record is there: the optimiser then starts from
  // the kit's defaults.
  bool resume(int dim, int lambda, const char* path);

  void reset() override;
  const double* nextCandidate() override;
  void setFitness(double cost) override;
  const double* getCandidate(int i) override;
  void setCandidateFitness(int i, double cost) override;
  void update() override;
  double getBestFitness() override;
  const double* getBestParameters() override;
  int getGeneration() override;
  const double* getMean() override;
  const double* getStdDev() override;
  void save(const char* path) override;

private:
  void start(int dim, int lambda);

  int dim = 0;
  int lambda = 0;
  cmaes_t* state;
  double* costs = nullptr;
  double* const* population = nullptr;
  int index = 0;
  std::vector<double> startPoint; // empty: none
  std::vector<double> stepSizes;  // empty: none
};
