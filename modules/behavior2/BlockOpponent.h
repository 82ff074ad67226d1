#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BlockPosition.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"

MODULE(BlockOpponent)
  REQUIRES(FieldDimensions)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(PlayerInfo)
  REQUIRES(TeamRobotPose)
  REQUIRES(TeamOtherRobots)
  REQUIRES(OtherRobots)
  PROVIDES(BlockPosition)
END_MODULE

/**
 * Chooses the opponent this player should block: one in the band from 1 m
 * behind to 6 m ahead of the ball (towards the opponent goal), not standing
 * at the ball unless it is in the opponent penalty area, whose block point is
 * not already covered by a teammate, and whose block point is nearest to this
 * robot. The spot lies on the opponent's line to the ball, 0.6 m in front of
 * the opponent (less once this robot is closer than that), or on the opponent
 * itself inside the opponent penalty area. Stateless.
 */
class BlockOpponent : public BlockOpponentBase
{
public:
  void update(BlockPosition& blockPosition) override;

private:
  /** Own players far ahead of the ball at x = ballX (m). */
  int countPlayersAhead(double ballX);
  /** Whether a teammate nearer than `own` (m) already stands at the block point. */
  bool covered(const Vector2<>& blockPoint, float own);
  /** The opponent with the nearest uncovered block point; `best` its distance (m), negative without one. */
  const OtherRobotsData::Robot* chooseOpponent(const Vector2<>& ball, float& best);
};
