#pragma once

// A small CMA-ES kit (covariance matrix adaptation evolution strategy with
// rank-one and rank-mu updates and cumulative step-size control), written as
// a C-style state record with free functions so the optimiser wrapper can own,
// release and re-initialise it.

#include <cstdint>
#include <random>
#include <vector>

struct cmaes_t
{
  int dim = 0;
  int lambda = 0;
  int mu = 0;
  std::vector<double> weights; // mu positive recombination weights summing to 1
  double mueff = 0.0, cc = 0.0, cs = 0.0, c1 = 0.0, cmu = 0.0, damps = 0.0, chiN = 0.0;

  double sigma = 0.0;                 // overall step size
  std::vector<double> xmean, xold;    // d
  std::vector<double> pc, ps;         // evolution paths of C and of sigma (d)
  std::vector<double> C;              // covariance, d x d row-major
  std::vector<double> B;              // eigenvectors of C in columns, d x d
  std::vector<double> D;              // square roots of the eigenvalues of C (d)
  std::vector<double> stddev;         // sigma * sqrt(C_ii) (d)
  std::vector<double> costs;          // lambda, written by the caller
  std::vector<std::vector<double>> z; // lambda standard normal draws behind the population
  std::vector<std::vector<double>> population;
  std::vector<double*> rows;          // lambda pointers into population

  std::vector<double> xbestever;
  double fbestever = 0.0;
  long evals = 0;
  int generation = 0;
  int eigenGeneration = 0; // generation of the last eigen-decomposition
  bool initialised = false;

  std::mt19937_64 generator;
  std::normal_distribution<double> normal;
};

// Sets up the state for dimension dim; start and stddev may be null (start 0,
// step sizes 0.3); lambda <= 0 chooses 4 + floor(3 ln d); seed 0 draws a seed
// from the wall-clock time and the processor clock. The parameter file name
// "non" reads and writes no parameter file (no other is supported). Returns the
// cost array of lambda doubles, valid until the next initialisation.
double* cmaes_init(cmaes_t* state, int dim, const double* start, const double* stddev, std::uint64_t seed,
                   int lambda, const char* parameterFile);

// Draws lambda candidates of d doubles, valid until the next sampling.
double* const* cmaes_SamplePopulation(cmaes_t* state);

// One generation step from the lambda costs of the current population (lower
// is better; a cost that is not a number ranks last). Returns the new mean.
const double* cmaes_UpdateDistribution(cmaes_t* state, const double* costs);

// "fbestever", "evals", "generation", "lambda", "dim" or "sigma"; 0 for other keys.
double cmaes_Get(const cmaes_t* state, const char* key);

// "xbestever", "xmean" or "stddev" (d doubles); null for other keys.
const double* cmaes_GetPtr(const cmaes_t* state, const char* key);

// key "resume": appends one text record of the distribution (mean, step size,
// paths, covariance) to the file. False, with a message, when it cannot.
bool cmaes_WriteToFile(const cmaes_t* state, const char* key, const char* path);

// Replaces the distribution with the last resume record in the file. False,
// with a one-line message naming the file, when the file cannot be read, holds
// no complete record or a record of another dimension; the state is unchanged.
bool cmaes_resume_distribution(cmaes_t* state, const char* path);

// Frees the arrays; the state can be initialised again.
void cmaes_exit(cmaes_t* state);
