#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BeforeKickOffOutput.h"
#include "modules/behavior2/representations/BehaviorOutput.h"
#include "modules/behavior2/representations/CornerkickOwnOutput.h"
#include "modules/behavior2/representations/FreekickOppOutput.h"
#include "modules/behavior2/representations/GoalieOutput.h"
#include "modules/behavior2/representations/GoalkickOppOutput.h"
#include "modules/behavior2/representations/GoalkickOwnOutput.h"
#include "modules/behavior2/representations/KickOffOwnOutput.h"
#include "modules/behavior2/representations/StrikerOutput.h"
#include "modules/behavior2/representations/SupporterOutput.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/representations/JoystickBehaviorOutput.h"

MODULE(BehaviorCombinator)
  REQUIRES_IF_PROVIDED(JoystickBehaviorOutput)
  REQUIRES_IF_PROVIDED(BeforeKickOffOutput)
  REQUIRES_IF_PROVIDED(KickOffOwnOutput)
  REQUIRES_IF_PROVIDED(CornerkickOwnOutput)
  REQUIRES_IF_PROVIDED(FreekickOppOutput)
  REQUIRES_IF_PROVIDED(GoalkickOppOutput)
  REQUIRES_IF_PROVIDED(GoalkickOwnOutput)
  REQUIRES_IF_PROVIDED(GoalieOutput)
  REQUIRES_IF_PROVIDED(StrikerOutput)
  REQUIRES_IF_PROVIDED(SupporterOutput)
  PROVIDES(SkillRequest)
  PROVIDES(BeamRequest)
END_MODULE

/**
 * Picks the first active behaviour output in a fixed order of priority and
 * passes on its skill and beam requests; without one the robot stands. Runs
 * with any subset of behaviours configured: an output without provider is
 * skipped.
 */
class BehaviorCombinator : public BehaviorCombinatorBase
{
public:
  void execute() override;
  void update(SkillRequest& skillRequest) override;
  void update(BeamRequest& beamRequest) override;

private:
  const BehaviorOutput* chosen = nullptr; // the output chosen this cycle, or null
};
