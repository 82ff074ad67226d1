/*
 * Tests the particle swarm's hand-out order, log files, box limits, convergence and Gaussian
 * placement. Particles store fitness as the negated cost, while setFitness takes and
 * getBestFitness returns plain costs, so the expected signs differ between checks. The swarm does
 * not move when the last cost arrives but on the following nextCandidate, which also prints and
 * logs the progress line. The fixture fixes the random seed and gives each test its own directory,
 * because the logs are appended to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "TestFunctions.h"
#include "support/OutputCapture.h"
#include "tools/paramopt/PSO.h"

using namespace optimisertest;

namespace
{
// Runs the test body in a fresh temporary working directory (the swarm logs there).
class PSOTest : public testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/psoXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    directory = pattern;
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
    previous = here;
    ASSERT_EQ(0, chdir(directory.c_str()));
    std::srand(12345);
  }
  void TearDown() override
  {
    ASSERT_EQ(0, chdir(previous.c_str()));
    std::system(("rm -rf " + directory).c_str());
  }
  // Returns the whole file as text; a file that cannot be opened gives an empty string, so a
  // missing log fails the comparison instead of crashing.
  static std::string read(const char* name)
  {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string directory, previous;
};
} // namespace

TEST_F(PSOTest, HandsOutParticlesInTurnAndStepsAfterTheLast)
{
  const int n = 4, d = 3;
  PSO pso;
  pso.init(n, d, -15.0, 15.0);
  EXPECT_EQ("\n", read("pso.log")) << "each reset starts a new block";
  for(int i = 0; i < n; ++i)
  {
    const double* x = pso.nextCandidate();
    EXPECT_EQ(pso.getCandidate(i), x);
    for(int j = 0; j < d; ++j)
    {
      EXPECT_GE(x[j], -15.0);
      EXPECT_LE(x[j], 15.0);
    }
    // First-pass costs become the personal bests whatever their value.
    pso.setFitness(100.0 + i);
    EXPECT_EQ(-(100.0 + i), pso.particle(i).bestFitness);
  }
  // All four costs are in, yet the generation is unchanged: the step is taken only when the next
  // candidate is requested.
  EXPECT_EQ(0, pso.getGeneration());
  testsupport::OutputCapture capture;
  const double* first = pso.nextCandidate();
  const std::string printed = capture.finish();
  EXPECT_EQ(pso.getCandidate(0), first);
  EXPECT_EQ(1, pso.getGeneration());
  EXPECT_EQ(100.0, pso.getBestFitness()) << "a cost, not the stored negated fitness";
  // The fitness values are -100 to -103, with mean -101.5. The deviation divides by n - 1: the
  // squared differences sum to 5, and the root of 5 / 3 is 1.290994.
  EXPECT_EQ(0u, printed.find("[PSO] i 1 gbest -100.000000 current(avg -101.500000 stdv 1.290994)"));
  EXPECT_NE(std::string::npos, read("pso.log").find("\n[PSO] i 1 gbest -100.000000"));
  EXPECT_EQ(0u, read("pso_best.log").find("-100.0000  -  "));

  // A later worse cost does not replace a personal best.
  pso.setFitness(500.0);
  EXPECT_EQ(-100.0, pso.particle(0).bestFitness);

  // A second run appends to the logs.
  PSO again;
  again.init(n, d, -15.0, 15.0);
  // The difference is 0 only if the file ends in two newlines: the one closing the first run's
  // last line and the one opening the new block. Truncating the log would break this.
  EXPECT_EQ(0u, read("pso.log").rfind("\n\n") + 2 - read("pso.log").size());
}

TEST_F(PSOTest, MoveIsClampedToTheBoxAndStopsTheParticle)
{
  const int n = 3, d = 4;
  PSO pso;
  pso.init(n, d, -15.0, 15.0);
  // The particles start 29.8 apart on each axis of a box 30 wide, so the strong pull towards
  // particle 0 is likely to carry the others past a wall.
  const double corner[] = {14.9, 14.9, 14.9, 14.9};
  const double far[] = {-14.9, -14.9, -14.9, -14.9};
  pso.setParticle(0, corner);
  pso.setParticle(1, far);
  pso.setParticle(2, far);
  // Particle 0 is by far the best: the others are pulled hard towards it.
  for(int i = 0; i < n; ++i)
  {
    pso.nextCandidate();
    pso.setFitness(i == 0 ? 0.0 : 1000.0);
  }
  testsupport::OutputCapture quiet;
  for(int step = 0; step < 20; ++step)
    for(int i = 0; i < n; ++i)
    {
      const double* x = pso.nextCandidate();
      bool onBoundary = false;
      for(int j = 0; j < d; ++j)
      {
        EXPECT_GE(x[j], -15.0);
        EXPECT_LE(x[j], 15.0);
        // Exact comparison works because a clamped coordinate is set to the limit itself.
        onBoundary = onBoundary || std::fabs(x[j]) == 15.0;
      }
      if(onBoundary)
      {
        // Touching the wall on one axis stops the particle on all of them, so every velocity
        // component is checked.
        for(int j = 0; j < d; ++j)
          EXPECT_EQ(0.0, pso.particle(i).velocity[j]);
      }
      pso.setFitness(i == 0 ? 0.0 : 1000.0);
    }
  quiet.finish();
}

TEST_F(PSOTest, MinimisesSphereAndRotatedEllipsoid)
{
  testsupport::OutputCapture quiet;
  const int d = 8;
  for(double log10Condition : {0.0, 3.0})
  {
    const RotatedEllipsoid f(d, log10Condition);
    std::unique_ptr<ParamOpt> optimiser = std::make_unique<PSO>();
    // The box contains the optimum, whose coordinates run from 0.5 to 1.2. With 50 particles, the
    // budget of 200000 evaluations allows about 4000 steps.
    static_cast<PSO&>(*optimiser).init(50, d, -15.0, 15.0);
    EXPECT_EQ(nullptr, optimiser->getMean());
    EXPECT_EQ(nullptr, optimiser->getStdDev());
    const double best = minimise(*optimiser, d, [&](const double* x, int) { return f(x); }, 200000, 1e-6);
    EXPECT_LT(best, 1e-6) << "condition 1e" << log10Condition;
  }
  quiet.finish();
}

TEST_F(PSOTest, GaussianPlacementAroundAStart)
{
  const int n = 200, d = 2;
  PSO pso;
  pso.init(1, d, -15.0, 15.0); // sets the box
  const double mean[] = {3.0, -2.0}, stdDev[] = {0.5, 2.0};
  pso.init(n, d, mean, stdDev);
  for(int j = 0; j < d; ++j)
  {
    double sum = 0.0, sum2 = 0.0;
    for(int i = 0; i < n; ++i)
    {
      sum += pso.particle(i).position[j];
      sum2 += pso.particle(i).position[j] * pso.particle(i).position[j];
    }
    // Allows four standard errors of the mean: with 200 particles that is about 0.14 for the first
    // coordinate and 0.57 for the second.
    EXPECT_NEAR(mean[j], sum / n, 4 * stdDev[j] / std::sqrt(n));
    EXPECT_NEAR(stdDev[j], std::sqrt(sum2 / n - sum * sum / n / n), 0.25 * stdDev[j]);
    EXPECT_EQ(-1.0, pso.particle(0).bestFitness);
  }
}
