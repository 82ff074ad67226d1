/*
 * Moves parameter vectors between a list of curves and one optimiser back end. The vector is the
 * curves' parameters laid end to end, so write and read advance by numParameters per curve. init
 * fixes the dimension, builds the back end and writes its first candidate; setFitness then reports
 * a cost and writes the following one. Curves therefore have to be added before init, and init has
 * to run before costs are reported.
 */
#include "tools/paramopt/FunctionOptimizer.h"

#include "framework/Logging.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/paramopt/ClientOpt.h"
#include "tools/paramopt/CmaesWrapper.h"
#include "tools/paramopt/PSO.h"
#include "tools/paramopt/XNesWrapper.h"

namespace
{
constexpr double swarmBound = 15.0;
constexpr std::size_t maxResumePath = 255;
constexpr double twoToThe31 = 2147483648.0;
constexpr double twoPi = 6.283185307179586;

// Box-Muller from two successive rand() values.
double randGaussian()
{
  const double r1 = std::rand();
  const double r2 = std::rand();
  // Adding 1 keeps the logarithm finite when r1 is 0; that draw gives the largest radius, sqrt(2
  // ln 2^31), about 6.56. The scale fits a rand() that reaches 2^31 - 1.
  return std::sqrt(-2.0 * std::log((r1 + 1.0) / twoToThe31)) * std::sin(twoPi * r2 / twoToThe31);
}
} // namespace

FunctionOptimizer::~FunctionOptimizer() = default;

int FunctionOptimizer::dimension() const
{
  int d = 0;
  for(const Function* curve : curves)
    d += curve->numParameters();
  return d;
}

void FunctionOptimizer::write(const double* values)
{
  // Before init there is no candidate, so applyCandidate leaves the curves as they are.
  if(!values)
    return;
  for(Function* curve : curves)
  {
    curve->setParameters(values);
    values += curve->numParameters();
  }
}

void FunctionOptimizer::read(double* out) const
{
  for(const Function* curve : curves)
  {
    curve->getParameters(out);
    out += curve->numParameters();
  }
}

void FunctionOptimizer::init(bool fromCurrent, const char* resumeFile, int mode, double stdDev)
{
  const int d = dimension();
  bool resumable = false;
  resumePath.clear();
  if(resumeFile)
  {
    resumePath = std::string(resumeFile).substr(0, maxResumePath);
    // Opening only probes whether the file can be read. The path is kept either way, so save() can
    // create a file that does not exist yet.
    if(FILE* file = std::fopen(resumePath.c_str(), "r"))
    {
      resumable = true;
      std::fclose(file);
    }
  }
  std::vector<double> start(d, 0.0), steps(d, stdDev);
  if(fromCurrent && d > 0)
    read(start.data());
  optimiser.reset();
  best = nullptr;

  switch(mode)
  {
  case pso:
  {
    auto swarm = std::make_unique<PSO>();
    // The uniform positions drawn here are replaced below. The box still matters later, when moves
    // are clamped to it; the Gaussian start positions are not clipped.
    swarm->init(populationSize, d, -swarmBound, swarmBound);
    std::vector<double> x(d);
    for(int i = 0; i < populationSize; ++i)
    {
      for(int j = 0; j < d; ++j)
        x[j] = start[j] + steps[j] * randGaussian();
      swarm->setParticle(i, x.data());
    }
    optimiser = std::move(swarm);
    break;
  }
  case xnes:
  {
    auto engine = std::make_unique<XNesWrapper>(true, false);
    engine->init(d, populationSize, start.data(), steps.data());
    optimiser = std::move(engine);
    break;
  }
  case remoteCmaes:
  case remotePso:
  case remoteCmaes2:
  case remoteXnes:
  {
    // Both remoteCmaes and remoteCmaes2 select "CMAES".
    const char* algorithm = mode == remotePso ? "PSO" : mode == remoteXnes ? "XNES" : "CMAES";
    auto client = std::make_unique<ClientOpt>();
    client->init(algorithm, d, steps.data(), "MoLe", start.data());
    optimiser = std::move(client);
    break;
  }
  default:
  {
    if(mode != cmaes)
      logging::info("FunctionOptimizer: optimiser mode %d unknown (0 to 6), using CMA-ES\n", mode);
    auto cmaesOptimiser = std::make_unique<CmaesWrapper>();
    // After a successful resume, start and steps go unused. A failed one has already begun from
    // the kit's defaults, so init sets the optimiser up again with the requested values.
    if(!resumable || !cmaesOptimiser->resume(d, populationSize, resumePath.c_str()))
      cmaesOptimiser->init(d, populationSize, start.data(), steps.data());
    optimiser = std::move(cmaesOptimiser);
  }
  }
  candidate = optimiser->nextCandidate();
  write(candidate);
}

void FunctionOptimizer::setFitness(double cost)
{
  // The cost goes first because it belongs to the candidate now in the curves; asking for the next
  // one may already move the whole swarm.
  optimiser->setFitness(cost);
  candidate = optimiser->nextCandidate();
  write(candidate);
}

void FunctionOptimizer::applyCandidate() { write(candidate); }

void FunctionOptimizer::applyBest()
{
  // Until a generation is complete the best may be a mere placeholder, such as particle 0 of a new
  // swarm. With 50 particles the fiftieth setFitness makes the first step.
  if(optimiser->getGeneration() != 0)
  {
    best = optimiser->getBestParameters();
    write(best);
  }
  else
    write(candidate);
}

void FunctionOptimizer::setParameters(const double* values) { write(values); }

void FunctionOptimizer::save()
{
  if(!resumePath.empty())
    optimiser->save(resumePath.c_str());
}
