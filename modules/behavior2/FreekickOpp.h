#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/FreekickOppOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/simulation/representations/Gamestate.h"

MODULE(FreekickOpp)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(PlayerRole)
  REQUIRES(BallPos)
  REQUIRES(FallState)
  PROVIDES(FreekickOppOutput)
END_MODULE

/**
 * The opponents' free kick, corner kick, kick-in and goal kick: the striker
 * waits 1.7 m from the ball on the side of the own goal, facing the ball.
 */
class FreekickOpp : public FreekickOppBase
{
public:
  void update(FreekickOppOutput& output) override;

  BehaviorHelper behaviorHelper;
};
