#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/GoalkickOwnOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"

MODULE(GoalkickOwn)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(BallPos)
  REQUIRES(PlayerRole)
  REQUIRES(RobotPose)
  REQUIRES(FallState)
  PROVIDES(GoalkickOwnOutput)
END_MODULE

/**
 * The own goal kick: the goalie and the striker kick the ball out to the wing
 * of the own half opposite the side where the ball went out; supporters line
 * up 2.2 m in front of the own goal line.
 */
class GoalkickOwn : public GoalkickOwnBase
{
public:
  void update(GoalkickOwnOutput& output) override;

  BehaviorHelper behaviorHelper;
  double lastBallY = 0.0; // m; where the ball was just before the goal kick began
};
