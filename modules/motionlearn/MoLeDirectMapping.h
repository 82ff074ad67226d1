#pragma once

#include "framework/Module.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"

MODULE(MoLeDirectMapping)
  REQUIRES(MoLeAngleInput)
  REQUIRES(MoLeState)
  PROVIDES(MoLeJointOutput)
END_MODULE

// Replays the recorded joint angles of the current frame as they are (the
// last frame past the end); scored like the learners, as their baseline.
class MoLeDirectMapping : public MoLeDirectMappingBase
{
public:
  void update(MoLeJointOutput& output) override;
};
