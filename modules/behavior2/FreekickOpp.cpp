/*
 * Places the striker between the ball and its own goal while the opponents restart play, in four
 * kinds of restart. A fallen robot gets up first, and other roles leave the output inactive.
 */
#include "modules/behavior2/FreekickOpp.h"

#include <cmath>

#include "math/Common.h"
#include "modules/behavior2/SetPlay.h"

void FreekickOpp::update(FreekickOppOutput& output)
{
  const int mode = getGamestate()->playmodeInt;
  output.active = getPlayerRole()->roleInt == PlayerRole::striker &&
                  (mode == oppFreeKick || mode == oppCornerKick || mode == oppKickIn || mode == oppGoalKick);
  if(!output.active)
    return;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const double L = getFieldDimensions()->halfFieldLength;
  const Vector2<>& ball = getBallPos()->absPos;
  // 1.7 m from the ball towards a point just in front of the own goal centre.
  Vector2<> offset = Vector2<>(-L + 0.3, 0.0) - ball;
  offset.normalize(1.7);
  // Adding pi turns the robot back towards the ball: with the ball at the centre spot the offset
  // points along pi, and the sum wraps to 0, facing the opponents' half.
  const double facingBall = normalizeAngle(std::atan2(offset.y, offset.x) + pi);
  SetPlay::moveTo(request, Pose2D(facingBall, ball + offset));
}

MAKE_MODULE(FreekickOpp)
