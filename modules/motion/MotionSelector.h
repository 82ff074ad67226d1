#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/GoalieMotionOutput.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"

MODULE(MotionSelector)
  REQUIRES(MotionRequest)
  USES(GoalieMotionOutput)
  USES(Kick2Output)
  USES(SpecialActionsOutput)
  USES(StandMotionOutput)
  USES(WalkingEngineOutput)
  PROVIDES(MotionSelection)
END_MODULE

/**
 * Chooses the motion slot to fade in and moves the ratios of all slots one
 * step toward it. Motions that must not be cut off (goalie motion, keyframe
 * kick, special action, an unfinished stand motion, a walk that cannot be
 * left now) keep the target; DEAD always switches at once.
 *
 * The motion outputs are used, not required: their providers usually run
 * later in the cycle, so the selector sees their previous cycle's values.
 */
class MotionSelector : public MotionSelectorBase
{
public:
  MotionSelector();

  void update(MotionSelection& motionSelection) override;

  /** Moves `ratios` one step of `step` toward `target` (0..17); they sum to 1 afterwards. */
  static void fadeRatios(int target, float (&ratios)[MotionId::MOTION_COUNT], double step);

private:
  int chooseTarget(MotionSelection& motionSelection);
  /** The request when it is a valid motion, else the previous target (reported once). */
  int validRequest(int requested, int previous);
  /** The target a running motion keeps (or hands over to); -1 when none holds it. */
  int heldTarget(int previous, MotionSelection& motionSelection);

  ConfigValue<double> ratioStepSize;
  bool invalidRequestReported = false; // an out-of-range request is logged once until a valid one arrives

};
