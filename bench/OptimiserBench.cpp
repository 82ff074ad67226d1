// Cost of one optimiser generation in 96 dimensions (the largest the motion
// learners use): lambda costs reported, the distribution updated and a new
// population sampled.

#include <benchmark/benchmark.h>

#include <vector>

#include "tools/paramopt/CmaesWrapper.h"
#include "tools/paramopt/XNesWrapper.h"

namespace
{
constexpr int dimension = 96;

double sphere(const double* x)
{
  double sum = 0.0;
  for(int j = 0; j < dimension; ++j)
    sum += x[j] * x[j];
  return sum;
}

void runGeneration(benchmark::State& state, ParamOpt& optimiser, int lambda)
{
  for(auto _ : state)
    for(int i = 0; i < lambda; ++i)
      optimiser.setFitness(sphere(optimiser.nextCandidate()));
  state.SetLabel("lambda " + std::to_string(lambda));
}
} // namespace

static void BM_CmaesGeneration96(benchmark::State& state)
{
  std::vector<double> start(dimension, 1.0), steps(dimension, 0.3);
  CmaesWrapper cmaes;
  cmaes.init(dimension, 0, start.data(), steps.data());
  runGeneration(state, cmaes, 17); // default 4 + floor(3 ln 96)
}
BENCHMARK(BM_CmaesGeneration96)->Unit(benchmark::kMillisecond);

static void BM_XnesGeneration96(benchmark::State& state)
{
  std::vector<double> start(dimension, 1.0), steps(dimension, 0.3);
  XNesWrapper xnes(true, false);
  xnes.init(dimension, 50, start.data(), steps.data());
  runGeneration(state, xnes, 50);
}
BENCHMARK(BM_XnesGeneration96)->Unit(benchmark::kMillisecond);
