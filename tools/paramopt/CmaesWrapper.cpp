/*
 * Feeds the CMA-ES state record one cost at a time. start() sets up the record and fetches its
 * cost array; init, resume and reset then sample a population and rewind index. nextCandidate
 * reads at index without moving it, and setFitness stores the cost there and advances. The last
 * cost of a population updates the distribution and samples again, which ends the life of the
 * earlier candidate pointers.
 */
#include "tools/paramopt/CmaesWrapper.h"

#include "tools/paramopt/Cmaes.h"

namespace
{
constexpr std::uint64_t seedFromClock = 0;
const char* const noParameterFile = "non";
} // namespace

CmaesWrapper::CmaesWrapper() : state(new cmaes_t) {}

CmaesWrapper::~CmaesWrapper()
{
  cmaes_exit(state);
  delete state;
}

void CmaesWrapper::start(int newDim, int newLambda)
{
  dim = newDim;
  lambda = newLambda;
  costs = cmaes_init(state, dim, startPoint.empty() ? nullptr : startPoint.data(),
                     stepSizes.empty() ? nullptr : stepSizes.data(), seedFromClock, lambda, noParameterFile);
  // A request of 0 or less lets the kit choose, so the real size is read back: dimension 10 gives
  // 4 + floor(6.9) = 10. setFitness needs it to detect the end of a population.
  lambda = int(cmaes_Get(state, "lambda"));
}

void CmaesWrapper::init(int newDim, int newLambda, const double* start, const double* stdDev)
{
  startPoint.clear();
  stepSizes.clear();
  if(start)
    startPoint.assign(start, start + newDim);
  if(stdDev)
    stepSizes.assign(stdDev, stdDev + newDim);
  this->start(newDim, newLambda);
  population = cmaes_SamplePopulation(state);
  index = 0;
}

bool CmaesWrapper::resume(int newDim, int newLambda, const char* path)
{
  startPoint.clear();
  stepSizes.clear();
  start(newDim, newLambda);
  // Loading needs an initialised record and must precede sampling, or the first population would
  // still come from the default distribution.
  const bool resumed = cmaes_resume_distribution(state, path);
  population = cmaes_SamplePopulation(state);
  index = 0;
  return resumed;
}

void CmaesWrapper::reset()
{
  // costs and population dangle from here until they are fetched again below.
  cmaes_exit(state);
  start(dim, lambda);
  population = cmaes_SamplePopulation(state);
  index = 0;
}

const double* CmaesWrapper::nextCandidate() { return population[index]; }

void CmaesWrapper::setFitness(double cost)
{
  costs[index] = cost;
  if(++index >= lambda)
  {
    cmaes_UpdateDistribution(state, costs);
    population = cmaes_SamplePopulation(state);
    index = 0;
  }
}

const double* CmaesWrapper::getCandidate(int i) { return population[i]; }

void CmaesWrapper::setCandidateFitness(int i, double cost) { costs[i] = cost; }

void CmaesWrapper::update()
{
  cmaes_UpdateDistribution(state, costs);
  population = cmaes_SamplePopulation(state);
}

double CmaesWrapper::getBestFitness() { return cmaes_Get(state, "fbestever"); }

const double* CmaesWrapper::getBestParameters() { return cmaes_GetPtr(state, "xbestever"); }

int CmaesWrapper::getGeneration() { return int(cmaes_Get(state, "evals") / double(lambda)); }

const double* CmaesWrapper::getMean() { return cmaes_GetPtr(state, "xmean"); }

const double* CmaesWrapper::getStdDev() { return cmaes_GetPtr(state, "stddev"); }

void CmaesWrapper::save(const char* path) { cmaes_WriteToFile(state, "resume", path); }
