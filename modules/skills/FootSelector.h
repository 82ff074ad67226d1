#pragma once

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(FootSelector)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(LocalOtherRobots)
  REQUIRES(SkillRequest)
  PROVIDES(ActiveFoot)
END_MODULE

/**
 * Chooses the foot that is to touch the ball, with hysteresis: the side of the
 * kick target, or, with an opponent close to this robot, the side away from
 * the opponent nearest to the ball. The choice does not change once the ball
 * is close.
 */
class FootSelector : public FootSelectorBase
{
public:
  void update(ActiveFoot& activeFoot) override;

  // An opponent is within 1.5 m of this robot (it stays so until beyond 2 m).
  bool isOpponentNear() const { return opponentNear; }

private:
  bool leftFoot = false;
  bool opponentNear = false; // an opponent is within 1.5 m of this robot (left beyond 2 m)
};
