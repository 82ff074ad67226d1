#include "modules/skills/FootSelector.h"

#include "math/Common.h"

void FootSelector::update(ActiveFoot& activeFoot)
{
  const Pose2D& pose = getRobotPose()->pose;
  const BallPos& ball = *getBallPos();
  const Vector2<>& kickTarget = getSkillRequest()->kickTarget.translation;

  // The opponent (as this robot sees them) nearest to the ball.
  float bestBallDistance = 100.f; // m
  float oppDist = 100.f;          // that opponent's distance to this robot, m
  Vector2<> opponent;
  for(const OtherRobotsData::Robot& robot : getLocalOtherRobots()->opponents)
  {
    const float distance = static_cast<float>((robot.pose.translation - ball.absPos).abs());
    if(distance < bestBallDistance)
    {
      bestBallDistance = distance;
      opponent = robot.pose.translation;
      oppDist = static_cast<float>((opponent - pose.translation).abs());
    }
  }
  if(!opponentNear && oppDist < 1.5f)
    opponentNear = true;
  if(opponentNear && oppDist > 2.f)
    opponentNear = false;

  const double ballDist = ball.relativePos.abs();
  const double targetDirection = (kickTarget - ball.absPos).angle();
  if(!opponentNear)
  {
    // The kick target's side, as seen from the ball in the robot's frame.
    const double a = normalizeAngle(targetDirection - pose.rotation);
    if(leftFoot && a < -0.2 && ballDist > 0.15)
      leftFoot = false;
    if(!leftFoot && a > 0.2 && ballDist > 0.15)
      leftFoot = true;
  }
  else
  {
    // Opponent clockwise of the kick direction (d < 0): kick with the left foot, keeping the body in between.
    const double d = toDegrees(normalizeAngle((opponent - ball.absPos).angle() - targetDirection));
    if(leftFoot && d > 20.0 && ballDist > 0.3)
      leftFoot = false;
    else if(!leftFoot && d < -20.0 && ballDist > 0.3)
      leftFoot = true;
  }

  activeFoot.leftFoot = leftFoot;
  activeFoot.kickPoint = Vector2<>(0.115, leftFoot ? 0.06 : -0.06); // m, ahead of the ankle, on the foot's side
}

MAKE_MODULE(FootSelector)
