/*
 * Turns a supporter's role pose into a walking target during the opponents' goal kick, unless the
 * robot first has to stand up.
 */
#include "modules/behavior2/GoalkickOpp.h"

#include "modules/behavior2/SetPlay.h"

void GoalkickOpp::update(GoalkickOppOutput& output)
{
  output.active = getPlayerRole()->roleInt == PlayerRole::supporter && getGamestate()->playmodeInt == oppGoalKick;
  if(!output.active)
    return;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  Pose2D target = getPlayerRole()->pose;
  // A role position of (2, 4) becomes (-1, 6).
  if(target.translation.x > 0.0)
  {
    target.translation.x -= 3.0;
    target.translation.y *= 1.5;
  }
  SetPlay::moveTo(request, target);
}

MAKE_MODULE(GoalkickOpp)
