#include "modules/skills/PathPlanning.h"

#include "modules/skills/PlannerObstacles.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr double lineWidth = 0.2;     // m, half thickness of goal nets and penalty-area outlines
constexpr double lyingRadius = 0.6;   // m, a robot on the ground
constexpr double opponentRadius = 0.35;
// Discs kept between this robot and teammates or the ball (single-precision constants).
constexpr float closeRadius = 0.7f;
constexpr float wideRadius = 1.6f;
constexpr float supporterBallRadius = 0.8f;
constexpr double lyingUprightZ = 0.15; // below: the robot lies on the ground
constexpr double setPlayMargin = 0.2;  // m beyond the opponents' set-play distance around the ball
constexpr int crowdedPenaltyArea = 2;  // more teammates in the own penalty area close it
// Obstacles besides the robots: the request's ball, the play-on ball and the
// set-play or supporter ball; six goal lines and two penalty-area outlines.
constexpr std::size_t extraRounds = 3;
constexpr std::size_t maxLines = 14;
} // namespace

void PathPlanning::init()
{
  const FieldDimensions& field = *getFieldDimensions();
  planner = std::make_unique<RRT::Planner>(debugContext, field.fieldLength, field.fieldWidth);
  lines.reserve(maxLines);
  obstacles.reserve(64);
  rounds.reserve(32);
}

const MoveToRequest* PathPlanning::selectRequest() const
{
  const MoveToRequest* chosen = nullptr;
  const SkillRequest& request = *getSkillRequest();
  if(request.skill == SkillRequest::moveToPos && request.moveToRequest.active)
    chosen = &request.moveToRequest;
  // A later skill output overrides an earlier candidate.
  const SkillGetBallOutput& getBall = *getSkillGetBallOutput();
  if(getBall.active && getBall.moveToRequest.active)
    chosen = &getBall.moveToRequest;
  const SkillKickOutput& kick = *getSkillKickOutput();
  if(kick.active && kick.moveToRequest.active)
    chosen = &kick.moveToRequest;
  const SkillDribbleOutput& dribble = *getSkillDribbleOutput();
  if(dribble.active && dribble.moveToRequest.active)
    chosen = &dribble.moveToRequest;
  return chosen;
}

Vector2<> PathPlanning::clippedTarget(const MoveToRequest& request) const
{
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const Vector2<>& target = request.target.translation;
  const Vector2<> offset = target - robot;
  const double distance = offset.abs();
  if(distance > maxTargetDistance)
    return robot + offset * (maxTargetDistance / distance);
  return target;
}

void PathPlanning::execute()
{
  plannedRequest = selectRequest();
  if(!plannedRequest)
    return;
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const Vector2<> target = clippedTarget(*plannedRequest);
  buildObstacles(*plannedRequest, target);
  const Vector2<> waypoint = planner->plan(robot, target, obstacles);
  plannedDirection = waypoint - robot;
  clearObstacles();
}

void PathPlanning::update(SafeWalkDirection& safeWalkDirection)
{
  safeWalkDirection.active = plannedRequest != nullptr;
  if(!plannedRequest)
    return;
  safeWalkDirection.moveToRequest = *plannedRequest;
  safeWalkDirection.moveToRequest.target.translation = clippedTarget(*plannedRequest);
  safeWalkDirection.direction = plannedDirection;
}

void PathPlanning::addRound(double x, double y, double radius)
{
  rounds.emplace_back(x, y, radius);
  obstacles.push_back(&rounds.back());
}

void PathPlanning::addRobot(const Vector2<>& position, double radius, const Vector2<>& self)
{
  rounds.emplace_back(position.x, position.y, radius);
  RRT::Round_Obstacle& disc = rounds.back();
  disc.shrinkToExclude(self);
  // A robot listed at this robot's own place (itself, or a duplicate) would
  // leave a disc of radius 0 that every path from here touches.
  if(disc.radius <= 0.0)
    rounds.pop_back();
  else
    obstacles.push_back(&disc);
}

void PathPlanning::addLine(double x1, double y1, double x2, double y2)
{
  lines.emplace_back(x1, y1, x2, y2, lineWidth);
  obstacles.push_back(&lines.back());
}

void PathPlanning::clearObstacles()
{
  obstacles.clear();
  rounds.clear();
  lines.clear();
}

void PathPlanning::buildObstacles(const MoveToRequest& request, const Vector2<>& target)
{
  clearObstacles();
  reservePools();
  const PlayerRole* role = getPlayerRole();
  const bool striker = !role || role->roleInt == PlayerRole::striker;
  const bool goalie = role && role->roleInt == PlayerRole::goalie;
  const bool supporter = !striker && !goalie;
  addRobots(supporter);
  const Vector2<>& ball = getBallPos()->absPos;
  if(request.ballObstacleRadius > 0.f)
    addRound(ball.x, ball.y, request.ballObstacleRadius);
  const FieldDimensions& field = *getFieldDimensions();
  const auto line = [this](double x1, double y1, double x2, double y2) { addLine(x1, y1, x2, y2); };
  PlannerObstacles::goalNets(field, line);

  const int playMode = getGamestate()->playmodeInt;
  if(playMode == playOn && !goalie)
    addCrowdedBall(striker);
  const double hl = field.halfFieldLength;
  const double pd = field.penaltyAreaDepth;
  if(!goalie)
  {
    const bool crowded =
      PlannerObstacles::teammatesInOwnPenaltyArea(field, getOtherRobots()->teammates) > crowdedPenaltyArea;
    if(crowded || (playMode == ownGoalKick && target.x > -hl + pd))
      PlannerObstacles::penaltyArea(field, -hl, -hl + pd, line);
  }
  if(playMode == oppGoalKick)
    PlannerObstacles::penaltyArea(field, hl, hl - pd, line);

  if(playMode == oppFreeKick || playMode == oppKickOff || playMode == oppKickIn || playMode == oppCornerKick)
    addRound(ball.x, ball.y, field.freeKickMoveDist + setPlayMargin);
  else if(supporter)
    addRound(ball.x, ball.y, supporterBallRadius);
}

void PathPlanning::reservePools()
{
  const OtherRobots& others = *getOtherRobots();
  // Pools big enough for this cycle, so that the pointers in `obstacles` stay valid.
  const std::size_t roundsNeeded = others.teammates.size() + others.opponents.size() + extraRounds;
  if(rounds.capacity() < roundsNeeded)
    rounds.reserve(roundsNeeded);
  if(obstacles.capacity() < roundsNeeded + maxLines)
    obstacles.reserve(roundsNeeded + maxLines);
}

void PathPlanning::addRobots(bool supporter)
{
  const OtherRobots& others = *getOtherRobots();
  const Vector2<>& self = getRobotPose()->pose.translation;
  // Teammates: a supporter keeps a wide berth from a teammate that someone else is nearer to.
  for(const OtherRobotsData::Robot& r : others.teammates)
  {
    const Vector2<>& position = r.pose.translation;
    double radius = closeRadius;
    if(supporter)
    {
      const float ownDistance = static_cast<float>((self - position).abs());
      for(const OtherRobotsData::Robot& s : others.teammates)
      {
        const float distance = static_cast<float>((s.pose.translation - position).abs());
        if(s.unum != r.unum && distance < wideRadius && ownDistance > distance)
        {
          radius = wideRadius;
          break;
        }
      }
    }
    addRobot(position, r.upright.z < lyingUprightZ ? lyingRadius : radius, self);
  }
  for(const OtherRobotsData::Robot& r : others.opponents)
    addRobot(r.pose.translation, r.upright.z < lyingUprightZ ? lyingRadius : opponentRadius, self);
}

void PathPlanning::addCrowdedBall(bool striker)
{
  const Vector2<>& ball = getBallPos()->absPos;
  const int nearer =
    PlannerObstacles::teammatesNearerToBall(ball, getRobotPose()->pose.translation, getOtherRobots()->teammates);
  if(nearer == 1)
    addRound(ball.x, ball.y, closeRadius);
  else if(nearer >= 2)
    addRound(ball.x, ball.y, striker ? closeRadius : wideRadius);
}

MAKE_MODULE(PathPlanning)
