#pragma once

#include "tools/paramopt/ParamOpt.h"
#include "tools/xnes/Function.h"

#include <memory>
#include <vector>

namespace xnes
{
class Optimizer;
}

// Hands the engine the costs the caller reported, by sample number.
class XNesWrapperFunction : public xnes::Function
{
public:
  double evaluate(const xnes::Matrix& x, unsigned index, const void* data, const int* mode) override;
  double value(const xnes::Matrix&, double) override { return 0.0; }
  const char* name() const override { return "XNesWrapperFunction"; }
};

// ParamOpt over the xNES engine. After populationSize costs the engine updates
// its distribution and draws the next population. Seeding in init restarts the
// process-wide generator of every xNES engine.
class XNesWrapper : public ParamOpt
{
public:
  XNesWrapper(bool importanceMixing, bool baseline);
  ~XNesWrapper() override;

  // Only stdDev[0] is used: one step size for every coordinate. Without start
  // and stdDev the start is drawn from the generator and the step size is 1.
  void init(int dim, int populationSize, const double* start, const double* stdDev);

  void reset() override;
  const double* nextCandidate() override;
  void setFitness(double cost) override;
  const double* getCandidate(int i) override;
  void setCandidateFitness(int i, double cost) override;
  void update() override;
  double getBestFitness() override;
  const double* getBestParameters() override;
  int getGeneration() override;
  void save(const char* path) override;

private:
  void startEngine(const xnes::Matrix& start, const xnes::Matrix& steps);

  int dim = 0;
  int populationSize = 0;
  std::unique_ptr<xnes::Optimizer> engine;
  int index = 0;
  bool importanceMixing;
  bool baseline;
  XNesWrapperFunction function;
  std::vector<double> costs;
  std::vector<double> start;     // empty: none
  std::vector<double> stepSizes; // empty: none
  std::vector<double> candidate;
  std::vector<double> best;
};
