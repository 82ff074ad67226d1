#pragma once

#include "tools/paramopt/ParamOpt.h"

#include <vector>

// Particle swarm with constriction factor. Internally it maximises: a
// particle's fitness is the negated cost, only getBestFitness turns the sign
// back. Random numbers come from the C library's rand(), which the swarm never
// seeds (its users do). Every swarm step prints a progress line and appends it
// to "pso.log"; the best particle goes to "pso_best.log" (working directory).
class PSO : public ParamOpt
{
public:
  struct Particle
  {
    std::vector<double> position; // the candidate handed out
    std::vector<double> velocity;
    std::vector<double> best;     // best position visited
    double fitness = 0.0;         // negated cost of position
    double bestFitness = 0.0;     // negated cost at best
  };

  PSO() = default;
  ~PSO() override = default;

  // Box [min, max] in every coordinate, particles uniformly in the box.
  void init(int swarmSize, int dim, double min, double max);
  // Box already set: new swarm, then, when mean and stdDev are both given,
  // particle i placed at mean + stdDev * (gaussian per coordinate).
  void init(int swarmSize, int dim, const double* mean, const double* stdDev);
  // Position and best become x, velocity 0, fitness and bestFitness -1.
  void setParticle(int i, const double* x);

  void reset() override;
  const double* nextCandidate() override;
  void setFitness(double cost) override;
  const double* getCandidate(int i) override;
  void setCandidateFitness(int i, double cost) override;
  void update() override;
  double getBestFitness() override;
  const double* getBestParameters() override;
  int getGeneration() override { return iteration; }

  // The particle whose best position is the swarm's best.
  const Particle& globalBestParticle() const { return particles[globalBest]; }
  const Particle& particle(int i) const { return particles[i]; }

private:
  void updateMemories();
  double move();
  void logStep(double sumFitness, double sumFitness2, double sumBest, double sumBest2, double sumVelocity);

  std::vector<Particle> particles;
  int globalBest = 0; // index into particles
  int swarmSize = 0;
  int dim = 0;
  std::vector<double> min;
  std::vector<double> max;
  int iteration = 0;
  int index = -1;
  // Sums of the memory update, read by the statistics of the same step.
  double sumFitness = 0.0, sumFitness2 = 0.0, sumBest = 0.0, sumBest2 = 0.0;
};
