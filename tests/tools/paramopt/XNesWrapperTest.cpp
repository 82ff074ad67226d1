/*
 * Tests XNesWrapper's seeding, generation count, convergence, save and reset, and the adapter
 * through which the engine looks up costs that were already measured. Generations count from 1 and
 * advance inside the setFitness call that completes a population. Random numbers come from one
 * global generator, so the order of init, reseeding and drawing matters. The adapter's error path
 * sets the global stop flags, which the last test clears again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TestFunctions.h"
#include "framework/StopFlag.h"
#include "tools/paramopt/XNesWrapper.h"
#include "tools/xnes/Random.h"

using namespace optimisertest;

namespace
{
std::vector<double> copy(const double* x, int d) { return std::vector<double>(x, x + d); }
}

TEST(XNesWrapper, SeededFirstPopulationAndGenerations)
{
  const int d = 8, lambda = 50;
  std::vector<double> start(d, 1.0), steps(d, 0.1);
  // One step size differs on purpose; if it were honoured, coordinate 1 would spread by about 0.5
  // and exceed the limit of 0.2 below.
  steps[1] = 0.5;
  std::vector<std::vector<double>> firstRun;
  for(int run = 0; run < 2; ++run)
  {
    XNesWrapper xnes(true, false);
    xnes.init(d, lambda, start.data(), steps.data());
    EXPECT_EQ(1, xnes.getGeneration());
    // Until a first cost arrives, the best cost is the placeholder 1e300 and the best vector is
    // all zeros.
    EXPECT_EQ(1e300, xnes.getBestFitness());
    EXPECT_EQ(std::vector<double>(d, 0.0), copy(xnes.getBestParameters(), d));
    std::vector<std::vector<double>> population;
    for(int i = 0; i < lambda; ++i)
      population.push_back(copy(xnes.getCandidate(i), d));
    if(run == 0)
      firstRun = population;
    else
      EXPECT_EQ(firstRun, population) << "same seed 8 * 123 + 50, same population";
  }
  // Only the first step size counts: every coordinate spreads like 0.1.
  for(int j = 0; j < d; ++j)
  {
    double sum2 = 0.0;
    for(const auto& x : firstRun)
      sum2 += (x[j] - 1.0) * (x[j] - 1.0);
    EXPECT_LT(std::sqrt(sum2 / lambda), 0.2) << "coordinate " << j;
  }

  // The seed is 1034: the generator's state after seeding matches seed(1034).
  XNesWrapper xnes(true, false);
  xnes.init(d, lambda, start.data(), steps.data());
  // Must follow init, which has already drawn the population from the same generator. Reseeding
  // replays the sequence, and its first number must be the one behind the first coordinate of
  // candidate 0.
  xnes::random::seed(1034);
  const double expectedFirst = 1.0 + 0.1 * xnes::random::gaussian();
  EXPECT_DOUBLE_EQ(expectedFirst, xnes.getCandidate(0)[0]);

  const std::vector<double> first = copy(xnes.nextCandidate(), d);
  EXPECT_EQ(first, copy(xnes.nextCandidate(), d));
  for(int i = 0; i < lambda; ++i)
  {
    const double* x = xnes.nextCandidate();
    xnes.setFitness(sphere(x, d));
  }
  // The fiftieth cost completes the population and moves the count on at once, without another
  // nextCandidate.
  EXPECT_EQ(2, xnes.getGeneration());
  EXPECT_LT(xnes.getBestFitness(), 1e300);
  EXPECT_EQ(nullptr, xnes.getMean());
  EXPECT_EQ(nullptr, xnes.getStdDev());
}

TEST(XNesWrapper, MinimisesSphereAndRotatedEllipsoid)
{
  struct Case
  {
    int d;
    double log10Condition;
    bool mixing;
    int lambda;
    long budget;
  };
  // In 96 dimensions every generation decomposes two 96 x 96 matrices, so
  // only the sphere runs there.
  for(const Case& c : {Case{8, 0, true, 50, 100000}, Case{8, 6, true, 50, 200000}, Case{8, 0, false, 0, 200000},
                       Case{96, 0, false, 50, 100000}})
  {
    SCOPED_TRACE("d " + std::to_string(c.d) + " condition 1e" + std::to_string(int(c.log10Condition)));
    const RotatedEllipsoid f(c.d, c.log10Condition);
    std::vector<double> start(c.d, 0.0), steps(c.d, 1.0);
    std::unique_ptr<ParamOpt> optimiser = std::make_unique<XNesWrapper>(c.mixing, false);
    // The case with lambda 0 leaves the population size to the engine; the others fix it at 50.
    static_cast<XNesWrapper&>(*optimiser).init(c.d, c.lambda, start.data(), steps.data());
    const double best = minimise(*optimiser, c.d, [&](const double* x, int) { return f(x); }, c.budget, 1e-6);
    EXPECT_LT(best, 1e-6);
    // Evaluating the returned vector again must reproduce the reported cost, which ties the two
    // results to the same candidate.
    EXPECT_DOUBLE_EQ(best, f(optimiser->getBestParameters()));
  }
}

TEST(XNesWrapper, SaveOnlyWarnsAndResetRestarts)
{
  const int d = 3, lambda = 6;
  std::vector<double> start(d, 0.0), steps(d, 1.0);
  XNesWrapper xnes(false, false);
  xnes.init(d, lambda, start.data(), steps.data());
  for(int i = 0; i < 3 * lambda; ++i)
    xnes.setFitness(sphere(xnes.nextCandidate(), d));
  // Eighteen costs complete three populations of six, and the count started at 1.
  EXPECT_EQ(4, xnes.getGeneration());
  const std::string path = testing::TempDir() + "xnes_save";
  std::remove(path.c_str());
  testing::internal::CaptureStderr();
  xnes.save(path.c_str());
  EXPECT_EQ("WARNING: not implemented!\n", testing::internal::GetCapturedStderr());
  struct stat info;
  // A nonzero result from stat means that the file does not exist, so save wrote nothing. The
  // earlier remove keeps a leftover file from hiding this.
  EXPECT_NE(0, stat(path.c_str(), &info));
  xnes.reset();
  EXPECT_EQ(1, xnes.getGeneration());
  EXPECT_EQ(1e300, xnes.getBestFitness());

  // Population size 0: the engine's default (5 for d = 3 without mixing) sets the pace.
  XNesWrapper chosen(false, false);
  chosen.init(d, 0, start.data(), steps.data());
  for(int i = 0; i < 5; ++i)
    chosen.setFitness(sphere(chosen.nextCandidate(), d));
  EXPECT_EQ(2, chosen.getGeneration());
}

TEST(XNesWrapperFunction, AModeIsReportedAndStopsTheRunAfterTheCost)
{
  XNesWrapperFunction function;
  const std::vector<double> costs{3.0, 5.0};
  const xnes::Matrix x;
  // The matrix is empty, so the result cannot come from evaluating a point: index 1 selects the
  // second stored cost, 5.0. A null mode leaves the stop flag alone.
  EXPECT_EQ(5.0, function.evaluate(x, 1, &costs, nullptr));
  EXPECT_FALSE(stopRequested.load());
  const int mode = 1;
  testing::internal::CaptureStderr();
  // With a mode given, the cost is still returned; the error only requests a stop and sets the
  // exit status, and does not end the call early.
  EXPECT_EQ(5.0, function.evaluate(x, 1, &costs, &mode));
  EXPECT_EQ("ERROR: This mode is not implemented in the Wrapper\n", testing::internal::GetCapturedStderr());
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(1, exitStatus.load());
  // Cleared because these flags are shared by all tests in the process.
  stopRequested = false;
  exitStatus = 0;
}
