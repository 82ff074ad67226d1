#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"

MODULE(MoLeMotionCombinator)
  REQUIRES(MoLeJointOutput)
  REQUIRES(DeadMotionOutput)
  REQUIRES(SpecialActionsOutput)
  PROVIDES(JointRequest)
END_MODULE

// The joint request while motions are learned: the dead motion, else the
// motion-learning output, else a running special action.
class MoLeMotionCombinator : public MoLeMotionCombinatorBase
{
public:
  void update(JointRequest& request) override;
};
