#pragma once

#include <memory>

#include "tools/paramopt/CmaesWrapper.h"

// A PD controller that can tune its own gains online: while tuning, every run of
// evaluationLength calls is one trial of a candidate gain pair, rated by the sum
// of |error| over the trial, and CMA-ES proposes the next pair. The configured
// gains are upper bounds for the candidates, so a tuned controller never pushes
// harder than the untuned one.
class PDGainTuner
{
public:
  static constexpr int populationSize = 10;

  // ki is kept for a PID form and not used by the PD law.
  PDGainTuner(int evaluationLength, bool tuning, double kp, double ki, double kd);

  // The control output for this cycle's error (target minus actual).
  double update(double error);

  bool isTuning() const { return tuning; }

private:
  void finishTrial();

  int evaluationLength;
  bool tuning;
  double kp;
  [[maybe_unused]] double ki; // kept as given; the controller is proportional-derivative
  double kd;
  double previousError = 0.0;
  double errorSum = 0.0;
  int calls = 0;
  std::unique_ptr<CmaesWrapper> optimiser; // only while tuning
  const double* candidate = nullptr;       // (kp, kd) before clamping, owned by the optimiser
};
