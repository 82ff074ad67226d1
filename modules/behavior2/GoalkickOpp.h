#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/GoalkickOppOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"

MODULE(GoalkickOpp)
  REQUIRES(Gamestate)
  REQUIRES(PlayerRole)
  REQUIRES(FallState)
  PROVIDES(GoalkickOppOutput)
END_MODULE

/**
 * The opponents' goal kick: a supporter takes its role position, held back
 * by 3 m and spread out by half when that lies in the opponent half.
 */
class GoalkickOpp : public GoalkickOppBase
{
public:
  void update(GoalkickOppOutput& output) override;

  BehaviorHelper behaviorHelper;
};
