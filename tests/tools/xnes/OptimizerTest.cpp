/*
 * Checks the optimizer and its random generator against fixed numbers and against rules on
 * population size, evaluation counts and the best sample. No cost is computed inside the engine:
 * the test reads samples(), computes sphere costs itself and hands them to update(), and CostList
 * looks them up by index. The order is therefore init, newPopulation, costs, update. The generator
 * is shared by all engines, so the tests that draw samples seed it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/xnes/Optimizer.h"
#include "tools/xnes/Random.h"

using xnes::Matrix;

namespace
{
// Reports the costs the test computed, as the engine's users do.
class CostList : public xnes::Function
{
public:
  // data must point to a std::vector<double> with one cost per sample, in the order of samples();
  // the cast cannot check this.
  double evaluate(const Matrix&, unsigned index, const void* data, const int*) override
  {
    return (*static_cast<const std::vector<double>*>(data))[index];
  }
  double value(const Matrix&, double) override { return 0.0; }
  const char* name() const override { return "CostList"; }
};

double sphere(const Matrix& x) { return x.twonorm2(); }

std::vector<double> costsOf(const xnes::Optimizer& engine)
{
  std::vector<double> costs;
  for(const auto& s : engine.samples())
    costs.push_back(sphere(s.x));
  return costs;
}
} // namespace

TEST(XnesRandom, SeededSequence)
{
  xnes::random::seed(45);
  EXPECT_NEAR(0.360487, xnes::random::uniform(), 5e-7);
  EXPECT_NEAR(0.648172, xnes::random::uniform(), 5e-7);
  EXPECT_NEAR(0.908781, xnes::random::uniform(), 5e-7);
  // Seeding again restarts the sequence, so the gaussian value does not depend on the three draws
  // above.
  xnes::random::seed(45);
  EXPECT_NEAR(1.380521, xnes::random::gaussian(), 5e-7);
}

TEST(XnesOptimizer, PopulationSizeAndLearningRates)
{
  CostList f;
  const Matrix start(8, 1), steps = Matrix::ones(8, 1);
  struct Case
  {
    bool mixing;
    unsigned requested, lambda;
    double etaScale, etaShape;
  };
  // Without mixing, both expected shape rates equal lambda / 36 in 8 dimensions: 8 / 36 = 2 / 9
  // and 20 / 36.
  for(const Case& c : {Case{true, 0, 84, 0.42, 0.42}, Case{false, 0, 8, 0.5, 2.0 / 9.0}, Case{false, 20, 20, 1.0, 20.0 / 36.0}})
  {
    xnes::Optimizer engine(f, 0.01, c.mixing, false);
    engine.init(start, steps, c.requested);
    EXPECT_EQ(c.lambda, engine.lambda());
    EXPECT_NEAR(c.etaScale, engine.etaScale(), 1e-12);
    EXPECT_NEAR(c.etaShape, engine.etaShape(), 1e-12);
    EXPECT_EQ(1.0, engine.etaMean());
  }
}

TEST(XnesOptimizer, Utilities)
{
  CostList f;
  xnes::Optimizer engine(f, 0.01, false, false);
  engine.init(Matrix(3, 1), Matrix::ones(3, 1), 5);
  // These are ln 3 and ln 1.5 divided by their sum, so the weights add up to 1.
  const double expected[] = {0.730423, 0.269577, 0, 0, 0};
  for(unsigned i = 0; i < 5; ++i)
    EXPECT_NEAR(expected[i], engine.utilities()[i], 5e-7);

  // A second init on the same engine has to rebuild the utilities for the new size; half of the 50
  // are exactly zero.
  engine.init(Matrix(3, 1), Matrix::ones(3, 1), 50);
  int nonZero = 0;
  for(double u : engine.utilities())
    nonZero += u != 0.0;
  EXPECT_EQ(25, nonZero);

  xnes::Optimizer withBaseline(f, 0.01, false, true);
  withBaseline.init(Matrix(3, 1), Matrix::ones(3, 1), 5);
  // The baseline takes 1 / 5 = 0.2 from each of these weights, so the last one drops from 0 to
  // -0.2.
  EXPECT_NEAR(0.730423 - 0.2, withBaseline.utilities()[0], 5e-7);
  EXPECT_NEAR(-0.2, withBaseline.utilities()[4], 1e-12);
}

TEST(XnesOptimizer, GenerationsEvaluationsAndBest)
{
  CostList f;
  xnes::Optimizer engine(f, 0.01, true, false);
  xnes::random::seed(7);
  Matrix start(4, 1);
  // A start away from the origin makes the zero best() below distinguishable from a copy of the
  // start.
  start[0] = 1.0;
  engine.init(start, Matrix::ones(4, 1), 20);
  engine.newPopulation();
  EXPECT_EQ(1, engine.generation());
  EXPECT_EQ(20, engine.evaluations());
  EXPECT_EQ(1e300, engine.bestCost());
  EXPECT_EQ(0.0, engine.best().twonorm2());

  std::vector<double> costs = costsOf(engine);
  engine.update(&costs);
  const double best = engine.bestCost();
  EXPECT_LT(best, 1e300);
  // Copied, because best() is compared with it after the next update.
  const Matrix bestX = engine.best();
  EXPECT_DOUBLE_EQ(best, sphere(bestX));

  // Importance mixing keeps samples: the second population needs fewer new ones.
  engine.newPopulation();
  EXPECT_EQ(2, engine.generation());
  const int fresh = engine.evaluations() - 20;
  EXPECT_GT(fresh, 0);
  EXPECT_LT(fresh, 20);

  // A population whose lowest cost equals bestCost leaves best unchanged.
  costs.assign(20, best);
  engine.update(&costs);
  EXPECT_EQ(best, engine.bestCost());
  EXPECT_EQ(bestX, engine.best());
}

TEST(XnesOptimizer, SameSeedSameFirstPopulation)
{
  CostList f;
  std::vector<Matrix> first;
  for(int run = 0; run < 2; ++run)
  {
    xnes::Optimizer engine(f, 0.01, true, false);
    // Both runs must seed before init and draw the same amount, or the last sample would differ.
    xnes::random::seed(1034);
    engine.init(Matrix::ones(8, 1), Matrix::ones(8, 1) * 0.1, 50);
    engine.newPopulation();
    first.push_back(engine.samples()[49].x);
  }
  EXPECT_EQ(first[0], first[1]);
}
