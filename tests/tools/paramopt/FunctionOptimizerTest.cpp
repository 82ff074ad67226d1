/*
 * Checks that FunctionOptimizer tunes curves in place: their parameters are joined into one search
 * vector, and candidates or the best vector are written straight into the curves. All curves are
 * added before init, and they must outlive the optimiser's use of them because it works through
 * pointers. The caller then measures the cost on the curve itself and passes it to setFitness,
 * which also loads the next candidate.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/OutputCapture.h"
#include "tools/motioncurves/Function.h"
#include "tools/paramopt/FunctionOptimizer.h"

namespace
{
std::vector<double> parametersOf(const Function& f)
{
  std::vector<double> p(f.numParameters());
  f.getParameters(p.data());
  return p;
}
} // namespace

TEST(FunctionOptimizer, CurvesShareOneSearchVector)
{
  Polynomial a(5), b(5), c(8);
  const double ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  c.setParameters(ones);
  FunctionOptimizer optimizer;
  optimizer.addFunction(&a);
  optimizer.addFunction(&b);
  optimizer.addFunction(&c);
  // The sizes add up to 5 + 5 + 8. Slices follow the order of addition: a has indices 0 to 4, b 5
  // to 9 and c 10 to 17.
  EXPECT_EQ(18, optimizer.dimension());
  std::vector<double> vector(18);
  for(int i = 0; i < 18; ++i)
    vector[i] = i;
  optimizer.init(false, nullptr, FunctionOptimizer::cmaes, 0.1);
  optimizer.setParameters(vector.data());
  EXPECT_EQ(std::vector<double>(vector.begin() + 10, vector.end()), parametersOf(c));
  EXPECT_EQ(std::vector<double>(vector.begin() + 5, vector.begin() + 10), parametersOf(b));
}

TEST(FunctionOptimizer, FitsACurveWithEveryLocalBackEnd)
{
  testsupport::OutputCapture quiet; // the swarm prints its progress
  char directory[] = "/tmp/fnoptXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(directory));
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
  // The swarm writes its logs to the working directory, so the test moves to a temporary one.
  ASSERT_EQ(0, chdir(directory));
  std::srand(3);
  for(int mode : {FunctionOptimizer::cmaes, FunctionOptimizer::pso, FunctionOptimizer::xnes})
  {
    // Fit a quadratic through three target angles.
    Polynomial curve(3);
    FunctionOptimizer optimizer;
    optimizer.addFunction(&curve);
    optimizer.init(false, nullptr, mode, 0.5);
    // Captures the curve by reference, so each call rates the parameters it holds at that moment.
    // Three coefficients can meet three targets exactly, so the minimum is 0; a curve that is zero
    // everywhere would cost 0.04 + 0.09 + 0.25 = 0.38.
    auto cost = [&] {
      const double targets[][2] = {{0.0, 0.2}, {100.0, -0.3}, {200.0, 0.5}};
      double sum = 0.0;
      for(const auto& t : targets)
        sum += (curve.value(t[0]) - t[1]) * (curve.value(t[0]) - t[1]);
      return sum;
    };
    for(int i = 0; i < 20000; ++i)
      optimizer.setFitness(cost());
    optimizer.applyBest();
    EXPECT_LT(cost(), 1e-4) << "mode " << mode;
    EXPECT_NEAR(optimizer.getBestFitness(), cost(), 1e-12) << "the best vector is in the curve";
    optimizer.applyCandidate();
  }
  ASSERT_EQ(0, chdir(previous));
  std::system((std::string("rm -rf ") + directory).c_str());
  quiet.finish();
}

TEST(FunctionOptimizer, ApplyBestBeforeTheFirstGenerationAndResume)
{
  const std::string path = testing::TempDir() + "fnopt_resume" + std::to_string(getpid());
  std::remove(path.c_str());
  Polynomial curve(2);
  const double current[] = {3.0, -1.0};
  curve.setParameters(current);
  FunctionOptimizer optimizer;
  optimizer.addFunction(&curve);
  // With a spread of only 1e-9, the first candidate practically equals the start point, so the
  // tolerance of 1e-6 tells whether the search began at the curve's own parameters.
  optimizer.init(true, path.c_str(), FunctionOptimizer::cmaes, 1e-9);
  const std::vector<double> candidate = parametersOf(curve);
  EXPECT_NEAR(3.0, candidate[0], 1e-6) << "started at the curve's parameters";
  EXPECT_NEAR(-1.0, candidate[1], 1e-6);
  // Overwrites the candidate, so the comparison below can pass only if applyBest really writes it
  // back.
  curve.setParameters(current);
  optimizer.applyBest();
  EXPECT_EQ(candidate, parametersOf(curve)) << "no generation yet: the candidate";

  optimizer.save();
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(nullptr, file) << "save creates the resume file";
  std::fclose(file);

  Polynomial other(2);
  FunctionOptimizer resumed;
  resumed.addFunction(&other);
  // Here the spread argument is 1.0. A fresh start would scatter widely around 0, so landing
  // within 1e-6 of 3 shows that both the saved mean and the tiny saved deviation were used.
  resumed.init(false, path.c_str(), FunctionOptimizer::cmaes, 1.0);
  EXPECT_NEAR(3.0, parametersOf(other)[0], 1e-6) << "continued from the saved distribution, not from 0";
  std::remove(path.c_str());
}
