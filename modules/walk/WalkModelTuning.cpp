/*
 * Searches for walk model parameters that predict the recorded states better. In phase 0 each
 * optimizeStep call rates one candidate of the optimiser with modelError; phase 1 rates the
 * current parameters, and phase 2 compares the best candidate with them on the same samples. Each
 * call thus computes the error once. The end of a round empties states and recordedData, which is
 * what the callers wait for.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "modules/walk/WalkModelProvider.h"
#include "modules/walk/WalkPrediction.h"
#include "tools/files/TraceFile.h"
#include "tools/paramopt/ParamOpt.h"
#include "framework/Logging.h"

namespace
{
  constexpr int population = 20;
  constexpr int generationsPerRound = 100;  // a round rates more than this many generations
  constexpr double sampleStride = 0.055;    // s between visited samples
  constexpr double maxSegmentGap = 6.;      // timesteps between samples of one segment
  constexpr double velocityWeight = 0.2;    // velocity error (m/s) against foot position error (m)
  constexpr double adoptBelowCost = 0.01;
  // Step sizes: velocity offsets, pivot and lateral scale move by 0.1, everything else by 0.01.
  constexpr double stepSizes[WalkModelParameters::count] = {0.01, 0.01, 0.01, 0.01, 0.1, 0.1,
                                                            0.1,  0.1,  0.01, 0.01, 0.01, 0.01};
  const char* const roundTrace = "/tmp/prediction.txt";

  WalkModelProvider::OptimizerFactory& optimizerFactory()
  {
    // Created on first use, so a factory can be set at any time during start-up.
    static WalkModelProvider::OptimizerFactory factory;
    return factory;
  }

  double clampValue(double v, double limit) { return v < -limit ? -limit : v > limit ? limit : v; }
  double clampUnit(double v) { return clampValue(v, 1.); }
}

// Declared by hand, so this file needs no CMA-ES header; the signature must match the definition
// in WalkModelOptimizer.cpp.
std::shared_ptr<ParamOpt> makeCmaesOptimizer(int dimension, int populationSize, const double* start,
                                             const double* steps);

void WalkModelProvider::setOptimizerFactory(OptimizerFactory factory)
{
  optimizerFactory() = std::move(factory);
}

void WalkModelProvider::resetOptimizer()
{
  // The old optimiser is released before its successor is built. The new one starts at the model's
  // current parameters, including a set that was just adopted.
  optimizer.reset();
  const double* start = model->parameters.values;
  optimizer = optimizerFactory() ? optimizerFactory()(WalkModelParameters::count, population, start, stepSizes)
                                 : makeCmaesOptimizer(WalkModelParameters::count, population, start, stepSizes);
}

double WalkModelProvider::modelError(const WalkModelParameters& parameters, const char* tracePath)
{
  std::FILE* trace = tracePath ? openTraceFile(tracePath, false) : nullptr;
  log << "H" << std::endl;
  // A timestep above the stride would make the stride 0 and the loop endless.
  const int stride = std::max(1, static_cast<int>(sampleStride / timestep));
  const int count = states.getNumberOfEntries();
  double sum = 0.;
  int visited = 0, segments = 0;
  int start = -1, previous = -1;
  // Time is expected to grow as the index falls. At a timestep of 0.02 the stride is 0.055 / 0.02
  // = 2.75, cut to 2, so every second sample is visited. Index 0 is never used.
  for(int n = count - 1; n >= 1; n -= stride)
  {
    log << "I" << std::endl;
    const WalkState& s = states[n];
    const WalkAction& a = actions[n];
    const double gap = previous >= 0 ? s.time - states[previous].time : 0.;
    // A prediction must not run across a break in the data. At a timestep of 0.02, a gap above
    // 0.12 s or a step back in time starts a new segment.
    if(start < 0 || gap > maxSegmentGap * timestep || gap < 0.)
    {
      start = n;
      ++segments;
      if(trace)
        std::fputs("\n", trace);
    }
    else if(actions[previous].supportLeg != a.supportLeg)
    {
      start = n;
      if(trace)
        std::fputs("\n", trace);
    }
    log << "J" << std::endl;
    const WalkState p = predictWalkState(actions[start], states[start], parameters, s.time - states[start].time);
    log << "K" << std::endl;
    const int k = s.supportLeg == 2 ? 0 : s.supportLeg;
    const Vector3<>& sf = s.feet[k].translation;
    const Vector3<>& pf = p.feet[k].translation;
    // An error of 0.01 m in foot x and 0.05 m/s in x velocity gives 0.01 + 0.2 * 0.05 = 0.02,
    // which adds 0.0004 to the sum.
    const double e = std::fabs(sf.x - pf.x) + velocityWeight * std::fabs(s.comVelocity.x - p.comVelocity.x) +
                     std::fabs(sf.y - pf.y) + velocityWeight * std::fabs(s.comVelocity.y - p.comVelocity.y);
    sum += e * e;
    ++visited;
    if(trace)
    {
      const int ka = a.supportLeg == 2 ? 0 : a.supportLeg;
      // Only the traced foot positions are limited to 1; the error above uses the raw prediction.
      std::fprintf(trace, " %lf %lf %lf %lf   %lf %lf %lf %lf\n", s.feet[ka].translation.x, s.feet[ka].translation.y,
                   s.comVelocity.x, s.comVelocity.y, clampUnit(p.feet[ka].translation.x),
                   clampUnit(p.feet[ka].translation.y), p.comVelocity.x, p.comVelocity.y);
    }
    previous = n;
  }
  visitedSamples = visited;
  if(trace)
  {
    logging::info("model opt  segments: %d   buffer: %d \n", segments, count);
    std::fclose(trace);
  }
  // With fewer than two samples nothing is visited and 0 / 0 yields NaN, which phase 0 rates as
  // invalidCandidateCost.
  return sum / visited;
}

void WalkModelProvider::optimizeStep()
{
  if(phase == 0)
  {
    // Read before the rating, which may advance it. The round therefore ends with the first
    // candidate offered at generation 101.
    const int generation = optimizer->getGeneration();
    WalkModelParameters candidate;
    const double* values = optimizer->nextCandidate();
    for(int i = 0; i < WalkModelParameters::count; ++i)
      candidate[i] = values[i];
    const double error = modelError(candidate, nullptr);
    log << "F" << std::endl;
    if(std::isfinite(error))
      optimizer->setFitness(error);
    else
    {
      // Leaving it unrated would offer the same candidate for ever.
      logging::error("model opt  !!!!! error = %lf \n", error);
      optimizer->setFitness(invalidCandidateCost);
    }
    log << "G" << std::endl;
    if(generation > generationsPerRound)
      phase = 1;
    return;
  }
  if(phase == 1)
  {
    previousError = modelError(model->parameters, nullptr);
    phase = 2;
    return;
  }
  WalkModelParameters best;
  const double* bestValues = optimizer->getBestParameters();
  for(int i = 0; i < WalkModelParameters::count; ++i)
    best[i] = bestValues[i];
  newError = modelError(best, roundTrace);
  logging::info("model opt  default values error %lf  prev error %lf new err %lf\n", defaultParamsError, previousError,
              newError);
  // The best set must be good in itself, below 0.01 or an error of about 0.1 per sample, and also
  // beat the current one. A NaN in either error fails the comparison and keeps the model.
  if(optimizer->getBestFitness() < adoptBelowCost && previousError > newError)
    adoptBest(bestValues);
  // bestValues comes from the optimiser, so adoptBest has to be finished before this call replaces
  // it.
  resetOptimizer();
  states.clear();
  recordedData.clear();
  phase = 0;
}

void WalkModelProvider::adoptBest(const double* bestValues)
{
  using P = WalkModelParameters;
  WalkModelParameters b;
  for(int i = 0; i < P::count; ++i)
    b[i] = bestValues[i];
  // Five parameters are kept within fixed bounds whatever the search found: a comOffsetX of 0.045
  // is stored as 0.03. The other seven pass unchanged.
  b[P::comOffsetX] = clampValue(b[P::comOffsetX], 0.03);
  b[P::comOffsetY] = clampValue(b[P::comOffsetY], 0.01);
  b[P::heightCorrectionX] = clampValue(b[P::heightCorrectionX], 0.05);
  b[P::heightCorrectionY] = clampValue(b[P::heightCorrectionY], 0.05);
  b[P::velocityOffsetY] = clampValue(b[P::velocityOffsetY], 0.005);
  model->parameters = b;
  // As in restoreParameters, the simulation takes over this one value only.
  model->simulationParameters[P::comOffsetX] = b[P::comOffsetX];

  // The unclamped best values, as the optimiser found them; ten of the twelve.
  char text[512];
  int length = 0;
  // Each value is written over the terminator of the one before, with the space that remains as
  // its limit.
  for(int i = 0; i < 10; ++i)
    length += std::snprintf(text + length, sizeof(text) - static_cast<std::size_t>(length), "%lf  ", bestValues[i]);
  logging::info("model opt  ########## better model  %s\n", text);
  if(std::FILE* file = openTraceFile("/tmp/modelparams", true))
  {
    std::fprintf(file, "%d  params %s\n", getFrameInfo()->timeMs, text);
    std::fclose(file);
  }
}
