#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/motioncurves/Function.h"
#include "tools/paramopt/ParamOpt.h"

// Couples motion curves with one optimiser: the parameters of all curves, in
// the order they were added, are the search vector, and the curves always
// hold the candidate under evaluation. The curves stay their creator's.
class FunctionOptimizer
{
public:
  // Back ends by init mode.
  enum Mode : int
  {
    cmaes = 0,
    pso = 1,
    xnes = 2,
    remoteCmaes = 3,
    remotePso = 4,
    remoteCmaes2 = 5,
    remoteXnes = 6
  };
  static constexpr int populationSize = 50;

  FunctionOptimizer() = default;
  ~FunctionOptimizer();

  void addFunction(Function* curve) { curves.push_back(curve); }
  // Creates the optimiser (replacing any earlier one), started at the curves'
  // parameters (fromCurrent) or at zeros with step size stdDev in every
  // coordinate, and writes its first candidate into the curves. The CMA-ES
  // mode continues from resumeFile when that file can be read.
  void init(bool fromCurrent, const char* resumeFile, int mode, double stdDev);
  // Reports the cost of the curves as they stand and moves them to the next candidate.
  void setFitness(double cost);
  void applyCandidate();
  // The best vector once a generation is complete, else the current candidate.
  void applyBest();
  void setParameters(const double* values);
  double getBestFitness() const { return optimiser->getBestFitness(); }
  int getGeneration() const { return optimiser->getGeneration(); }
  void save();

  int dimension() const;

private:
  void write(const double* values);
  void read(double* out) const;

  std::vector<Function*> curves;
  std::unique_ptr<ParamOpt> optimiser;
  const double* candidate = nullptr;
  const double* best = nullptr;
  std::string resumePath;
};
