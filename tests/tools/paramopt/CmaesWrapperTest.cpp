/*
 * Exercises CmaesWrapper through both ways of reporting costs. In the sequential one,
 * nextCandidate and setFitness alternate and the generation advances by itself after lambda costs;
 * in the population-wise one, costs are stored by index and update makes the step. Further tests
 * check convergence on shifted test functions and the text records through which save and resume
 * carry a distribution from one object to another. Lower costs are better throughout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "TestFunctions.h"
#include "tools/paramopt/CmaesWrapper.h"

using namespace optimisertest;

namespace
{
// The process id keeps test processes running at the same time from sharing a file. Records
// accumulate in a file, so the tests remove leftovers before they use it.
std::string tempPath(const char* name)
{
  return testing::TempDir() + name + std::to_string(getpid());
}

// Takes a snapshot, so that comparisons are between values and stay valid when the optimiser later
// changes its own storage.
std::vector<double> copy(const double* x, int d) { return std::vector<double>(x, x + d); }
} // namespace

TEST(CmaesWrapper, SequentialProtocolAndGenerations)
{
  const int d = 5, lambda = 6;
  std::vector<double> start(d, 1.0), steps(d, 0.5);
  CmaesWrapper cmaes;
  cmaes.init(d, lambda, start.data(), steps.data());
  EXPECT_EQ(0, cmaes.getGeneration());
  const std::vector<double> first = copy(cmaes.nextCandidate(), d);
  EXPECT_EQ(first, copy(cmaes.nextCandidate(), d)) << "no advance without a cost";
  EXPECT_EQ(first, copy(cmaes.getCandidate(0), d));
  std::vector<std::vector<double>> population;
  for(int i = 0; i < lambda; ++i)
  {
    population.push_back(copy(cmaes.nextCandidate(), d));
    EXPECT_EQ(population.back(), copy(cmaes.getCandidate(i), d));
    // Checked before the cost is given, so even the sixth candidate still belongs to generation 0;
    // only its cost completes the population.
    EXPECT_EQ(0, cmaes.getGeneration());
    cmaes.setFitness(sphere(population.back().data(), d));
  }
  EXPECT_EQ(1, cmaes.getGeneration());
  const std::vector<double> next = copy(cmaes.nextCandidate(), d);
  for(const auto& member : population)
    EXPECT_NE(member, next) << "a new population after lambda costs";

  // Finds the best member independently of the wrapper. Exact comparison is right below, since the
  // same function is applied to the same doubles.
  double bestCost = 1e300;
  std::vector<double> best;
  for(const auto& member : population)
    if(sphere(member.data(), d) < bestCost)
    {
      bestCost = sphere(member.data(), d);
      best = member;
    }
  EXPECT_EQ(bestCost, cmaes.getBestFitness());
  EXPECT_EQ(best, copy(cmaes.getBestParameters(), d));
  ASSERT_NE(nullptr, cmaes.getMean());
  ASSERT_NE(nullptr, cmaes.getStdDev());
}

TEST(CmaesWrapper, PopulationWiseProtocol)
{
  const int d = 4, lambda = 8;
  CmaesWrapper cmaes;
  std::vector<double> start(d, 3.0), steps(d, 1.0);
  cmaes.init(d, lambda, start.data(), steps.data());
  for(int generation = 0; generation < 60; ++generation)
  {
    // Storing costs does not advance anything here; each update closes one generation, so 60
    // rounds of 8 use 480 evaluations.
    for(int i = 0; i < lambda; ++i)
      cmaes.setCandidateFitness(i, sphere(cmaes.getCandidate(i), d));
    cmaes.update();
  }
  EXPECT_EQ(60, cmaes.getGeneration());
  EXPECT_LT(cmaes.getBestFitness(), 1e-3);
}

TEST(CmaesWrapper, MinimisesSphereAndRotatedEllipsoid)
{
  struct Case
  {
    int d;
    double log10Condition; // 0: sphere
    long budget;
  };
  for(const Case& c : {Case{8, 0, 20000}, Case{8, 6, 40000}, Case{96, 0, 200000}, Case{96, 2, 400000}})
  {
    SCOPED_TRACE("d " + std::to_string(c.d) + " condition 1e" + std::to_string(int(c.log10Condition)));
    const RotatedEllipsoid ellipsoid(c.d, c.log10Condition);
    std::vector<double> start(c.d, 0.0), steps(c.d, 1.0);
    std::unique_ptr<ParamOpt> optimiser = std::make_unique<CmaesWrapper>();
    // The cast reaches the wrapper's own init, while everything after it goes through the ParamOpt
    // interface. A population size of 0 leaves the choice to the optimiser.
    static_cast<CmaesWrapper&>(*optimiser).init(c.d, 0, start.data(), steps.data());
    const double best = minimise(*optimiser, c.d, [&](const double* x, int) { return ellipsoid(x); }, c.budget, 1e-6);
    EXPECT_LT(best, 1e-6);
    // The rotation keeps lengths and the smallest weight is 1, so a cost below 1e-6 puts the point
    // within 1e-3 of the optimum, well inside the tolerance of 1e-2.
    for(int j = 0; j < c.d; ++j)
      EXPECT_NEAR(optimumCoordinate(j), optimiser->getBestParameters()[j], 1e-2);
  }
}

TEST(CmaesWrapper, SaveThenResumeContinuesTheDistribution)
{
  const int d = 6, lambda = 10;
  const std::string path = tempPath("cmaes_resume");
  std::remove(path.c_str());
  std::vector<double> start(d, 2.0), steps(d, 0.7);
  CmaesWrapper saved;
  saved.init(d, lambda, start.data(), steps.data());
  // A sum of squares never falls below -1, so the full 50 evaluations are spent. That is five
  // whole generations of ten, and the save happens on a generation boundary.
  minimise(saved, d, sphere, 5 * lambda, -1.0);
  saved.save(path.c_str()); // an older record first: resume takes the last one
  minimise(saved, d, sphere, 5 * lambda, -1.0);
  saved.save(path.c_str());
  const std::vector<double> mean = copy(saved.getMean(), d);
  const std::vector<double> deviations = copy(saved.getStdDev(), d);

  CmaesWrapper resumed;
  ASSERT_TRUE(resumed.resume(d, lambda, path.c_str()));
  EXPECT_EQ(0, resumed.getGeneration());
  for(int j = 0; j < d; ++j)
  {
    EXPECT_DOUBLE_EQ(mean[j], resumed.getMean()[j]);
    EXPECT_DOUBLE_EQ(deviations[j], resumed.getStdDev()[j]);
  }
  // A loose limit, because the candidate is a random sample: the start point costs 9.55, which
  // allows up to 95.5.
  EXPECT_LT(sphere(resumed.nextCandidate(), d), 10.0 * sphere(start.data(), d));

  // reset forgets the resumed distribution: there is no start point to return to.
  resumed.reset();
  EXPECT_NE(mean, copy(resumed.getMean(), d));
  std::remove(path.c_str());
}

TEST(CmaesWrapper, ResumeFromMissingOrForeignRecordFails)
{
  const std::string path = tempPath("cmaes_foreign");
  std::remove(path.c_str());
  CmaesWrapper cmaes;
  EXPECT_FALSE(cmaes.resume(3, 6, path.c_str()));

  CmaesWrapper other;
  std::vector<double> start(4, 0.0), steps(4, 1.0);
  other.init(4, 6, start.data(), steps.data());
  other.save(path.c_str());
  EXPECT_FALSE(cmaes.resume(3, 6, path.c_str()));
  ASSERT_NE(nullptr, cmaes.nextCandidate()) << "still usable from the kit's defaults";
  cmaes.setFitness(1.0);

  // Announces four dimensions but gives two mean values. A complete record for d = 4 stands before
  // it in the file, so the failure shows that resume does not fall back to an earlier record.
  std::ofstream(path, std::ios::app) << "resume 4\nxmean 1 2\n"; // cut short
  EXPECT_FALSE(cmaes.resume(4, 6, path.c_str()));
  std::remove(path.c_str());
}
