// paramopt-cmaes: the project's CMA-ES over a line protocol on standard input and
// output, so that a script that runs costly trials (real-physics runs) can drive
// it one generation at a time.
//
// Input, first: "DIM LAMBDA", then DIM start values, then DIM step sizes (any
// white space between numbers). Then, for every generation the tool prints as
// LAMBDA lines "x I V1 .. VDIM" followed by "evaluate", one cost per candidate in
// the order printed (lower is better). After each generation it prints
// "best COST V1 .. VDIM" (the best candidate ever) and "mean V1 .. VDIM".
// It ends with status 0 at the end of its input, 2 on malformed input.
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/paramopt/CmaesWrapper.h"

namespace
{
constexpr int maxDimension = 1000;
constexpr int usageStatus = 2;

bool readNumbers(std::vector<double>& values)
{
  for(double& v : values)
    if(std::scanf("%lf", &v) != 1)
      return false;
  return true;
}

void printVector(const char* label, const double* values, int dim)
{
  std::printf("%s", label);
  for(int i = 0; i < dim; ++i)
    std::printf(" %.9g", values[i]);
  std::printf("\n");
}
} // namespace

int main()
{
  int dim = 0;
  int lambda = 0;
  if(std::scanf("%d %d", &dim, &lambda) != 2 || dim < 1 || dim > maxDimension || lambda < 0)
  {
    std::fprintf(stderr, "paramopt-cmaes: expected \"DIM LAMBDA\" (1 <= DIM <= %d, LAMBDA >= 0, below 2 for the default)\n",
                 maxDimension);
    return usageStatus;
  }
  std::vector<double> start(dim), steps(dim);
  if(!readNumbers(start) || !readNumbers(steps))
  {
    std::fprintf(stderr, "paramopt-cmaes: expected %d start values and %d step sizes\n", dim, dim);
    return usageStatus;
  }
  CmaesWrapper optimiser;
  // A population size below 2 leaves the kit's default, 4 + floor(3 ln DIM).
  optimiser.init(dim, lambda, start.data(), steps.data());
  const int population = lambda > 1 ? lambda : 4 + int(std::floor(3.0 * std::log(double(dim))));
  std::vector<double> costs(population);
  for(;;)
  {
    for(int i = 0; i < population; ++i)
    {
      std::printf("x %d", i);
      printVector("", optimiser.getCandidate(i), dim);
    }
    std::printf("evaluate\n");
    std::fflush(stdout);
    for(double& cost : costs)
      if(std::scanf("%lf", &cost) != 1)
        return std::feof(stdin) ? 0 : usageStatus;
    for(int i = 0; i < population; ++i)
      optimiser.setCandidateFitness(i, costs[i]);
    optimiser.update();
    std::printf("best %.9g", optimiser.getBestFitness());
    printVector("", optimiser.getBestParameters(), dim);
    printVector("mean", optimiser.getMean(), dim);
    std::fflush(stdout);
  }
}
