#include "modules/behavior2/Supporter.h"

#include <cstdint>

namespace
{
// The two forward supporters run ahead after the own kick-off.
constexpr int leftRunner = 8;
constexpr int rightRunner = 9;
constexpr double runAheadDistance = 5.0; // m ahead of the robot, moving with it
constexpr float targetTolerance = 0.5f;  // m
constexpr float ballObstacleRadius = 0.5f; // m
} // namespace

void Supporter::update(SupporterOutput& output)
{
  output.active = getPlayerRole()->roleInt == PlayerRole::supporter;
  if(!output.active)
    return;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  // Unsigned, so that a kick-off time later than now counts as long ago.
  const int kickOffTime = getGamestate()->ownKickOffTime;
  const std::uint32_t sinceKickOff =
    static_cast<std::uint32_t>(getFrameInfo()->timeMs) - static_cast<std::uint32_t>(kickOffTime);
  const int number = getPlayerInfo()->unum;
  const Pose2D& pose = getRobotPose()->pose;

  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  if(sinceKickOff < runAheadMs && (number == leftRunner || number == rightRunner))
    // The target moves with the robot, which keeps running forwards.
    moveTo.target = Pose2D(0.0, pose.translation.x + runAheadDistance, pose.translation.y);
  else
    moveTo.target = getPlayerRole()->pose;
  moveTo.tolerance = targetTolerance;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = ballObstacleRadius;
}

MAKE_MODULE(Supporter)
