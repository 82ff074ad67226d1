/*
 * Lets the xNES engine work with costs measured outside it. Callers fill the costs array by index
 * or one after another, and update() hands it to the engine and has the next population drawn.
 * Candidates and the best vector are copied into two buffers of this class, so a later request for
 * the same kind overwrites the earlier values.
 */
#include "tools/paramopt/XNesWrapper.h"

#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "tools/xnes/Optimizer.h"
#include "tools/xnes/Random.h"

#include <algorithm>

namespace
{
constexpr double refreshRate = 0.01;
constexpr unsigned seedPerDimension = 123;
} // namespace

double XNesWrapperFunction::evaluate(const xnes::Matrix&, unsigned index, const void* data, const int* mode)
{
  // The engine never asks for a mode; a caller that does has a cost of another
  // kind in mind, so the run stops after this cost.
  if(mode)
  {
    logging::error("ERROR: This mode is not implemented in the Wrapper\n");
    stopWithStatus(1);
  }
  // data has to point to a vector of doubles, as the costs array passed by update() does; at()
  // throws if the index lies outside it.
  return static_cast<const std::vector<double>*>(data)->at(index);
}

XNesWrapper::XNesWrapper(bool importanceMixing, bool baseline) : importanceMixing(importanceMixing), baseline(baseline)
{
}

XNesWrapper::~XNesWrapper() = default;

void XNesWrapper::startEngine(const xnes::Matrix& startVector, const xnes::Matrix& steps)
{
  engine = std::make_unique<xnes::Optimizer>(function, refreshRate, importanceMixing, baseline);
  engine->init(startVector, steps, unsigned(std::max(populationSize, 0)));
  // A population size of 0 lets the engine choose; the costs follow its choice.
  populationSize = int(engine->lambda());
  costs.assign(populationSize, 0.0);
  // Samples must exist before getCandidate can read them.
  engine->newPopulation();
  index = 0;
}

void XNesWrapper::init(int newDim, int newPopulationSize, const double* startPoint, const double* stdDev)
{
  start.clear();
  stepSizes.clear();
  if(startPoint)
    start.assign(startPoint, startPoint + newDim);
  if(stdDev)
    stepSizes.assign(stdDev, stdDev + newDim);
  dim = newDim;
  populationSize = newPopulationSize;
  costs.assign(populationSize, 0.0);
  candidate.assign(dim, 0.0);
  best.assign(dim, 0.0);

  // Seeded before the first draw and only from dimension and requested size, so equal set-ups
  // repeat their random sequence: 10 dimensions and 50 candidates give 1280. reset() does not seed
  // again.
  xnes::random::seed(unsigned(dim) * seedPerDimension + unsigned(populationSize));
  xnes::Matrix startVector(dim, 1), steps(dim, 1);
  // Start and step sizes count only as a pair; otherwise the search begins at a Gaussian point
  // with unit steps.
  const bool given = startPoint && stdDev;
  for(int j = 0; j < dim; ++j)
  {
    startVector[j] = given ? start[j] : xnes::random::gaussian();
    steps[j] = given ? stepSizes[0] : 1.0;
  }
  startEngine(startVector, steps);
}

void XNesWrapper::reset()
{
  xnes::Matrix startVector(dim, 1, start.data()), steps(dim, 1);
  for(int j = 0; j < dim; ++j)
    steps[j] = stepSizes[0];
  startEngine(startVector, steps);
}

const double* XNesWrapper::nextCandidate() { return getCandidate(index); }

void XNesWrapper::setFitness(double cost)
{
  // index moves only here, so repeated nextCandidate calls return the same candidate until its
  // cost arrives.
  costs[index] = cost;
  if(++index >= populationSize)
  {
    update();
    index = 0;
  }
}

const double* XNesWrapper::getCandidate(int i)
{
  const xnes::Matrix& x = engine->samples()[i].x;
  for(int j = 0; j < dim; ++j)
    candidate[j] = x[j];
  return candidate.data();
}

void XNesWrapper::setCandidateFitness(int i, double cost) { costs[i] = cost; }

void XNesWrapper::update()
{
  // The costs must reach the engine before new samples replace the ones they were measured on.
  engine->update(&costs);
  engine->newPopulation();
}

double XNesWrapper::getBestFitness() { return engine->bestCost(); }

const double* XNesWrapper::getBestParameters()
{
  // The buffer is refreshed only by this call, so a pointer kept from earlier does not follow
  // later improvements.
  for(int j = 0; j < dim; ++j)
    best[j] = engine->best()[j];
  return best.data();
}

int XNesWrapper::getGeneration() { return engine->generation(); }

void XNesWrapper::save(const char*) { logging::error("WARNING: not implemented!\n"); }
