/*
 * Tracks the ball's y while inactive, so that the value frozen when the own goal kick starts can
 * choose the wing to kick to.
 */
#include "modules/behavior2/GoalkickOwn.h"

#include "modules/behavior2/SetPlay.h"

void GoalkickOwn::update(GoalkickOwnOutput& output)
{
  output.active = getGamestate()->playmodeInt == ownGoalKick;
  if(!output.active)
  {
    lastBallY = getBallPos()->absPos.y;
    return;
  }
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double W = field.halfFieldWidth;
  if(getPlayerRole()->roleInt == PlayerRole::supporter)
  {
    SetPlay::moveTo(request, Pose2D(0.0, -L + 2.2, getRobotPose()->pose.translation.y));
    return;
  }
  // With W = 10, a lastBallY of 4 aims at y = -7; zero or less aims at 7.
  SetPlay::kickTo(request, Vector2<>(-L / 2.0, lastBallY > 0.0 ? -0.7 * W : 0.7 * W), 0.3);
}

MAKE_MODULE(GoalkickOwn)
