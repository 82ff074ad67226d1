/*
 * Fills the kick-off output in stages: role and play mode decide whether it is active, standing up
 * after a fall takes precedence, and only then is the configured target read and the kick
 * requested.
 */
#include "modules/behavior2/KickOffOwn.h"

#include "modules/motion/representations/MotionId.h"

void KickOffOwn::update(KickOffOwnOutput& output)
{
  output.active = getPlayerRole()->roleInt == PlayerRole::striker && getGamestate()->playmodeInt == ownKickOff;
  if(!output.active)
    return;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;
  const double x = targetX(config);
  const double y = targetY(config);
  request.skill = SkillRequest::kick5;
  request.kickTarget = Pose2D(0.0, x, y);
  request.angleTolerance = 0.05;
  request.kickMotion = MotionId::MOTION_COUNT;
}

MAKE_MODULE(KickOffOwn)
