#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/CornerkickOwnOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"

MODULE(CornerkickOwn)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(BallPos)
  REQUIRES(PlayerRole)
  REQUIRES(RobotPose)
  REQUIRES(FallState)
  REQUIRES(OtherRobots)
  PROVIDES(CornerkickOwnOutput)
END_MODULE

/**
 * The own corner kick: the striker kicks towards the opponent goal; supporters
 * with at most three teammates ahead of them take three spots in front of the
 * opponent goal, ordered by y, the spot on the ball's side farthest from the
 * goal line. The goalie is left to its own behaviour.
 */
class CornerkickOwn : public CornerkickOwnBase
{
public:
  void update(CornerkickOwnOutput& output) override;

  BehaviorHelper behaviorHelper;
  double lastBallY = 0.0; // m; where the ball was just before the corner kick began
};
