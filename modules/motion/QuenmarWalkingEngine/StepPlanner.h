#pragma once

#include "math/Vector2.h"
#include "math/Range.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumParameters.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"

// The forward sizes (mm) a step may plan for the step after it: a share of
// the speed limits, which are those of a pair of steps.
inline Range<float> nextStepSizeXLimits(const QuenmarWalkingEngineParameters& p)
{
  constexpr float shareOfPairLimit = 0.55f;
  return Range<float>(-shareOfPairLimit * p.speedMaxBackwards,
                      shareOfPairLimit * static_cast<float>(p.speedMax.translation.x));
}

// What a pendulum player asks of whoever plans its steps: the step after the
// active one, and how far a measured error may move the start of that step.
class StepPlanner
{
public:
  // Plans the step after the one that has just become active: `leg`
  // supports the planned step; `stepType` and `kickType` are the active
  // step's; `next` holds the active step on entry and the plan on return.
  // Asked again for the same leg, the stored plan is returned unchanged.
  virtual void generateNextStepSize(SupportLeg leg, StepType stepType, int kickType, PendulumParameters& next) = 0;

  // mm of step start per mm of observed error, per axis; zero turns the
  // balance steps of that axis off.
  virtual Vector2<> activeBalanceStepSize() const = 0;

  // The walk is unstable: steps in place, with the unstable balance values.
  virtual bool isInstable() const = 0;

protected:
  ~StepPlanner() = default;
};
