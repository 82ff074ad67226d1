#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tools/paramopt/PDGainTuner.h"

namespace
{
constexpr int trialLength = 20;

// A discrete integrator x += 0.5 u driven from 0 to 1: gains kp 2, kd 0 reach the
// target in one step, while the configured bounds kp 3.5, kd 1 overshoot more and
// more every step. Returns the summed |error| of one trial.
double runTrial(PDGainTuner& controller)
{
  constexpr double plantGain = 0.5;
  double position = 0.0;
  double errorSum = 0.0;
  for(int i = 0; i < trialLength; ++i)
  {
    const double error = 1.0 - position;
    errorSum += std::fabs(error);
    position += plantGain * controller.update(error);
  }
  return errorSum;
}

} // namespace

TEST(PDGainTuner, UntunedIsThePlainPDLaw)
{
  PDGainTuner controller(trialLength, false, 3.0, 7.0, 0.5);
  EXPECT_FALSE(controller.isTuning());
  EXPECT_DOUBLE_EQ(3.0 * 2.0 + 0.5 * 2.0, controller.update(2.0));  // previous error starts at 0
  EXPECT_DOUBLE_EQ(3.0 * 1.0 + 0.5 * -1.0, controller.update(1.0));
  EXPECT_DOUBLE_EQ(3.0 * 1.0, controller.update(1.0)); // no change: no derivative part
}

TEST(PDGainTuner, TunedGainsLowerTheSummedError)
{
  PDGainTuner untuned(trialLength, false, 3.5, 0.0, 1.0);
  const double untunedError = runTrial(untuned);
  EXPECT_GT(untunedError, 100.0); // the bounds themselves make the plant diverge

  PDGainTuner tuner(trialLength, true, 3.5, 0.0, 1.0);
  ASSERT_TRUE(tuner.isTuning());
  constexpr int generations = 40;
  std::vector<double> trialErrors;
  for(int trial = 0; trial < generations * PDGainTuner::populationSize; ++trial)
    trialErrors.push_back(runTrial(tuner));

  // CMA-ES samples around its mean, so judge the best trial of the last five
  // generations against the first generation's average.
  const size_t population = PDGainTuner::populationSize;
  double firstAverage = 0.0;
  for(size_t i = 0; i < population; ++i)
    firstAverage += trialErrors[i] / double(population);
  double lastBest = std::numeric_limits<double>::infinity();
  for(size_t i = trialErrors.size() - 5 * population; i < trialErrors.size(); ++i)
    lastBest = std::min(lastBest, trialErrors[i]);
  EXPECT_LT(lastBest, firstAverage);
  EXPECT_LT(lastBest, 0.01 * untunedError);
  // The best pair (kp 2, kd 0) leaves only the first step's error of 1.
  EXPECT_LT(lastBest, 2.5);
}

TEST(PDGainTuner, CandidatesAreClampedToTheConfiguredGains)
{
  // With a zero bound the derivative part never acts, whatever CMA-ES proposes.
  PDGainTuner tuner(1, true, 1.0, 0.0, 0.0);
  for(int i = 0; i < 200; ++i)
  {
    const double output = tuner.update(i % 2 ? 1.0 : -1.0);
    EXPECT_LE(std::fabs(output), 1.0 + 1e-12);
  }
}
