/*
 * Runs a particle swarm search one candidate at a time. nextCandidate walks index through the
 * particles and setFitness stores the negated cost of the current one. The request after the last
 * particle triggers update(), which refreshes the memories, moves the swarm and logs the step, so
 * the costs of a pass must be in by then. Population-wise callers address particles by number and
 * call update() themselves.
 */
#include "tools/paramopt/PSO.h"

#include "framework/Logging.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double chi = 0.7298437881283576; // 2 / |2 - phi - sqrt(phi^2 - 4 phi)|, phi = c1 + c2 = 4.1
constexpr double c1 = 2.8;                 // pull towards the particle's own best
constexpr double c2 = 1.3;                 // pull towards the swarm's best
constexpr double randScale = 2147483647.0;
constexpr double twoPi = 6.283185307179586;
constexpr double twoToMinus31 = 1.0 / 2147483648.0;
const char* const logName = "pso.log";
const char* const bestLogName = "pso_best.log";

FILE* openLog(const char* name)
{
  FILE* file = std::fopen(name, "a");
  if(!file)
    logging::error("PSO: cannot open \"%s\" for appending\n", name);
  return file;
}

// Works from running sums, so no second pass over the data is needed: 1, 2, 3 give sum 6 and sum2
// 14, hence sqrt((14 - 12) / 2) = 1. It needs n of at least 2.
double sampleStdDev(double sum, double sum2, int n) { return std::sqrt((sum2 - sum * sum / n) / (n - 1)); }
} // namespace

void PSO::init(int newSwarmSize, int newDim, double lower, double upper)
{
  // The box must be in place first, because the other init calls reset(), which draws positions
  // from it.
  min.assign(newDim, lower);
  max.assign(newDim, upper);
  init(newSwarmSize, newDim, nullptr, nullptr);
}

void PSO::init(int newSwarmSize, int newDim, const double* mean, const double* stdDev)
{
  swarmSize = newSwarmSize;
  dim = newDim;
  particles.assign(swarmSize, Particle());
  globalBest = 0;
  reset();
  // With either vector absent, the uniform positions from reset() stay.
  if(!mean || !stdDev)
    return;
  std::vector<double> x(dim);
  for(int i = 0; i < swarmSize; ++i)
  {
    for(int j = 0; j < dim; ++j)
    {
      // Box-Muller, one deviate per pair of draws.
      const double r1 = std::rand();
      const double r2 = std::rand();
      // For example, r1 + 1 = 2^30 gives a radius of sqrt(2 ln 2) = 1.177 and r2 = 2^29 a sine of
      // 1, so x[j] lies 1.177 standard deviations above the mean.
      x[j] = std::sin(r2 * twoPi * twoToMinus31) * (stdDev[j] * std::sqrt(-2.0 * std::log((r1 + 1.0) * twoToMinus31))) +
             mean[j];
    }
    setParticle(i, x.data());
  }
}

void PSO::setParticle(int i, const double* x)
{
  Particle& p = particles[i];
  p.position.assign(x, x + dim);
  p.best = p.position;
  p.velocity.assign(dim, 0.0);
  p.fitness = p.bestFitness = -1.0;
}

void PSO::reset()
{
  for(Particle& p : particles)
  {
    p.position.resize(dim);
    p.velocity.assign(dim, 0.0);
    // A draw of 0 lands on min and one of 2147483647 on max.
    for(int j = 0; j < dim; ++j)
      p.position[j] = (std::rand() * (max[j] - min[j])) / randScale + min[j];
    p.best = p.position;
    p.fitness = p.bestFitness = -1.0;
  }
  // nextCandidate increments before it reads, so -1 makes particle 0 the first one. globalBest may
  // keep its old index, since updateMemories compares the new fitness values.
  index = -1;
  iteration = 0;
  if(FILE* log = openLog(logName))
  {
    std::fputs("\n", log);
    std::fclose(log);
  }
}

const double* PSO::nextCandidate()
{
  // Each call advances, even when no cost was reported. In a swarm of 50 the 51st call steps the
  // swarm and returns the moved particle 0.
  if(++index == swarmSize)
  {
    update();
    index = 0;
  }
  return particles[index].position.data();
}

void PSO::setFitness(double cost) { setCandidateFitness(index, cost); }

const double* PSO::getCandidate(int i) { return particles[i].position.data(); }

void PSO::setCandidateFitness(int i, double cost)
{
  Particle& p = particles[i];
  // Negated so that larger is better. During the first pass the best position already equals the
  // current one, so only its fitness needs replacing.
  p.fitness = -cost;
  // The first pass replaces the placeholder -1 of a new swarm whatever the cost.
  if(iteration == 0)
    p.bestFitness = -cost;
}

double PSO::getBestFitness() { return -particles[globalBest].bestFitness; }

const double* PSO::getBestParameters() { return particles[globalBest].best.data(); }

void PSO::updateMemories()
{
  sumFitness = sumFitness2 = sumBest = sumBest2 = 0.0;
  for(int i = 0; i < swarmSize; ++i)
  {
    Particle& p = particles[i];
    // A tie keeps the older position.
    if(p.fitness > p.bestFitness)
    {
      p.bestFitness = p.fitness;
      p.best = p.position;
    }
    if(p.bestFitness > particles[globalBest].bestFitness)
      globalBest = i;
    // Taken after the memory update, so the best sums include this pass's improvements.
    sumFitness += p.fitness;
    sumFitness2 += p.fitness * p.fitness;
    sumBest += p.bestFitness;
    sumBest2 += p.bestFitness * p.bestFitness;
  }
}

double PSO::move()
{
  double sumVelocity = 0.0;
  for(Particle& p : particles)
  {
    // move() leaves the best positions alone, so all particles in a step are pulled towards the
    // same point.
    const std::vector<double>& g = particles[globalBest].best;
    bool clamped = false;
    for(int j = 0; j < dim; ++j)
    {
      const double r1 = std::rand();
      const double r2 = std::rand();
      // From position 0 at rest, with both bests at 1 and both draws at half scale, the velocity
      // is 0.7298 * (1.4 + 0.65) = 1.496: a particle can overshoot its target.
      p.velocity[j] = chi * ((r1 / randScale * c1 * (p.best[j] - p.position[j]) + p.velocity[j]) +
                             r2 / randScale * c2 * (g[j] - p.position[j]));
      p.position[j] += p.velocity[j];
      if(min[j] > p.position[j])
      {
        p.position[j] = min[j];
        clamped = true;
      }
      if(p.position[j] > max[j])
      {
        p.position[j] = max[j];
        clamped = true;
      }
    }
    // A particle that hit the box stops dead rather than bouncing along a wall.
    if(clamped)
      p.velocity.assign(dim, 0.0);
    // A clamped particle adds nothing here, as its velocity was just zeroed.
    for(double v : p.velocity)
      sumVelocity += std::fabs(v);
  }
  return sumVelocity;
}

void PSO::update()
{
  // Memories come first: the costs belong to the positions that move() overwrites.
  updateMemories();
  const double sumVelocity = move();
  ++iteration;
  logStep(sumFitness, sumFitness2, sumBest, sumBest2, sumVelocity);
}

void PSO::logStep(double fitSum, double fitSum2, double bestSum, double bestSum2, double sumVelocity)
{
  const int n = swarmSize;
  double positionSpread = 0.0;
  for(int j = 0; j < dim; ++j)
  {
    double sum = 0.0, sum2 = 0.0;
    for(const Particle& p : particles)
    {
      sum += p.position[j];
      sum2 += p.position[j] * p.position[j];
    }
    positionSpread += sampleStdDev(sum, sum2, n);
  }
  positionSpread /= dim;
  const Particle& best = particles[globalBest];
  char line[256];
  // Fitness values are printed negated, so a cost of 3.5 appears as -3.5. The current and best
  // figures describe the pass just rated, the new ones the positions and velocities after the
  // move.
  std::snprintf(line, sizeof(line),
                "[PSO] i %d gbest %f current(avg %f stdv %f) best(avg %f stdv %f) new(pStdv %f avgVel %f)", iteration,
                best.bestFitness, fitSum / n, sampleStdDev(fitSum, fitSum2, n), bestSum / n,
                sampleStdDev(bestSum, bestSum2, n), positionSpread, sumVelocity / (double(n) * dim));
  logging::info("%s\n", line);
  std::fflush(stdout);
  if(FILE* log = openLog(logName))
  {
    std::fprintf(log, "%s\n", line);
    std::fclose(log);
  }
  if(FILE* log = openLog(bestLogName))
  {
    std::fprintf(log, "%0.4f  -  ", best.bestFitness);
    for(double v : best.best)
      std::fprintf(log, "%f  ", v);
    std::fprintf(log, "\n");
    std::fclose(log);
  }
}
