#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/ArmMotionOutput.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/GoalieMotionOutput.h"
#include "modules/motion/representations/HeadJointRequest.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"

MODULE(MotionCombinator)
  REQUIRES(MotionSelection)
  REQUIRES(SpecialActionsOutput)
  REQUIRES(DeadMotionOutput)
  REQUIRES(KickMotionOutput)
  REQUIRES(WalkingEngineOutput)
  REQUIRES_IF_PROVIDED(Kick2Output)
  REQUIRES_IF_PROVIDED(GoalieMotionOutput)
  REQUIRES_IF_PROVIDED(StandMotionOutput)
  REQUIRES_IF_PROVIDED(HeadMotionRequest)
  REQUIRES_IF_PROVIDED(HeadJointRequest)
  REQUIRES_IF_PROVIDED(ArmMotionOutput)
  PROVIDES(JointRequest)
END_MODULE

/**
 * Produces the cycle's final joint request: a running speed kick or stand
 * motion takes the whole body; otherwise the motion outputs are blended by the
 * ratios of the motion selection, the head follows the goalie motion or the
 * head requests, and an arm motion is faded in over the arms.
 */
class MotionCombinator : public MotionCombinatorBase
{
public:
  void update(JointRequest& jointRequest) override;

private:
  void blendJoints(JointValues& joints);
  void applyHead(JointValues& joints);
  void applyArms(JointValues& joints);

  /** The joints that feed a motion slot in the blend. */
  const JointValues& slotJoints(int slot) const;

  double armFactor = 0.0; // current weight (0..1) of the arm motion
};
