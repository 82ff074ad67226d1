#include "modules/behavior2/representations/BehaviorHelper.h"

#include "modules/motion/representations/SpecialActionId.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double nearOwnGoalRadius = 5.0; // m, closer to the own goal centre a striker clears instead
constexpr double clearingOrigin = 0.3;    // m behind the own goal line: the clearing direction starts there
constexpr double behindGoalLine = 0.3;    // m, the target in line with the goal lies behind the line
constexpr double beforeGoalLine = 0.1;    // m, the target beside the goal lies before the line
constexpr double postMargin = 0.2;        // m, the target keeps this far inside the posts
} // namespace

bool BehaviorHelper::standUpIfFallen(const FallState& fallState, SkillRequest& skillRequest) const
{
  skillRequest.skill = SkillRequest::none;
  MotionRequest& motion = skillRequest.motionRequest;
  switch(fallState.orientation)
  {
    case FallOrientation::fallenBackwards:
      motion.motion = MotionId::SPECIAL_ACTION;
      motion.specialActionRequest = SpecialActionId::STAND_UP_BACK;
      return true;
    // There is no stand-up from the side. The one from the front serves: its arms,
    // reaching forward, roll a robot that stays on its side onto its back (where
    // the stand-up from the back takes over) or onto its front. The one from the
    // back cannot lift a robot from its side; it rolls it onto its back only when
    // the legs are already drawn in, too late for that attempt.
    case FallOrientation::fallenSideways:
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

Vector2<> BehaviorHelper::kickTarget(const FieldDimensions& field, const Vector2<>& robot, const Vector2<>& ball,
                                     double clearingDistance) const
{
  const double L = field.halfFieldLength;
  const double G = field.halfGoalWidth;
  if((robot - Vector2<>(-L, 0.0)).abs() < nearOwnGoalRadius)
    return Vector2<>(ball - Vector2<>(-L - clearingOrigin, 0.0)).normalize(clearingDistance);
  Vector2<> target(std::abs(ball.y) < G ? L + behindGoalLine : L - beforeGoalLine, ball.y);
  target.y = std::max(target.y, -G + postMargin);
  target.y = std::min(target.y, G - postMargin);
  return target;
}

int BehaviorHelper::nextPassingSide(int side, double delta, double release, double swap, double enter) const
{
  if(side == -1)
  {
    if(delta > release)
      side = 0;
    else if(delta < -swap)
      side = 1;
  }
  if(side == 1)
  {
    if(delta < -release)
      side = 0;
    else if(delta > swap)
      side = -1;
  }
  if(side == 0)
  {
    if(0.0 < delta && delta < enter)
      side = -1;
    else if(-enter < delta && delta < 0.0)
      side = 1;
  }
  return side;
}
