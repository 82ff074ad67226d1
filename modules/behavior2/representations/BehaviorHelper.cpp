#include "modules/behavior2/representations/BehaviorHelper.h"

#include "modules/motion/representations/SpecialActionId.h"

bool BehaviorHelper::standUpIfFallen(const FallState& fallState, SkillRequest& skillRequest) const
{
  skillRequest.skill = SkillRequest::none;
  MotionRequest& motion = skillRequest.motionRequest;
  switch(fallState.orientation)
  {
    // There is no stand-up from the side; the one from the back serves for it.
    case FallOrientation::fallenBackwards:
    case FallOrientation::fallenSideways:
      motion.motion = MotionId::SPECIAL_ACTION;
      motion.specialActionRequest = SpecialActionId::STAND_UP_BACK;
      return true;
    case FallOrientation::fallenForwards:
      motion.motion = MotionId::SPECIAL_ACTION;
      motion.specialActionRequest = SpecialActionId::STAND_UP_FRONT;
      return true;
    default:
      return false;
  }
}

bool BehaviorHelper::searchBall(const BallPosData& ball, const RobotPoseData& robotPose,
                                const std::vector<OtherRobotsData::Robot>& robots, SkillRequest& skillRequest) const
{
  if(ball.confidence >= 0.01)
    return false;

  const Vector2<> searchPoint(2.0, 0.0); // m, in the opponent half, in front of the centre circle
  const Vector2<>& own = robotPose.pose.translation;
  const double ownDistance = (searchPoint - own).abs();
  int nearer = 0;
  for(const OtherRobotsData::Robot& robot : robots)
    if((searchPoint - robot.pose.translation).abs() < ownDistance)
      ++nearer;

  const Vector2<> target = nearer == 0 && !robots.empty() ? searchPoint : own;
  skillRequest.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = skillRequest.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(robotPose.pose.rotation + 0.5, target);
  moveTo.tolerance = 0.1f;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = -1.f;
  return true;
}
