#include <memory>

#include "tools/paramopt/CmaesWrapper.h"

/** The tuning's optimiser: CMA-ES around the start point with the given step sizes. */
std::shared_ptr<ParamOpt> makeCmaesOptimizer(int dimension, int population, const double* start, const double* steps)
{
  auto optimizer = std::make_shared<CmaesWrapper>();
  optimizer->init(dimension, population, start, steps);
  return optimizer;
}
