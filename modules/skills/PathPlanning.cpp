#include "modules/skills/PathPlanning.h"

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
// Obstacles besides the robots: the request's ball, the play-on ball and the
// set-play or supporter ball; six goal lines and two penalty-area outlines.
constexpr std::size_t extraRounds = 3;
constexpr std::size_t maxLines = 14;
} // namespace

void PathPlanning::init()
{
  const FieldDimensions& field = *getFieldDimensions();
  const int seed = config.getInt("randomSeed", 1);
  planner = std::make_unique<RRT::Planner>(debugContext, field.fieldLength, field.fieldWidth,
                                           static_cast<std::uint32_t>(seed));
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
  const OtherRobots& others = *getOtherRobots();
  // Pools big enough for this cycle, so that the pointers in `obstacles` stay valid.
  const std::size_t roundsNeeded = others.teammates.size() + others.opponents.size() + extraRounds;
  if(rounds.capacity() < roundsNeeded)
    rounds.reserve(roundsNeeded);
  if(obstacles.capacity() < roundsNeeded + maxLines)
    obstacles.reserve(roundsNeeded + maxLines);

  const PlayerRole* role = getPlayerRole();
  const bool striker = !role || role->roleInt == PlayerRole::striker;
  const bool goalie = role && role->roleInt == PlayerRole::goalie;
  const Vector2<>& self = getRobotPose()->pose.translation;
  const Vector2<>& ball = getBallPos()->absPos;
  const int playMode = getGamestate()->playmodeInt;
  const FieldDimensions& field = *getFieldDimensions();
  const double hl = field.halfFieldLength;
  const double hgw = field.halfGoalWidth;
  const double gd = field.goalDepth;
  const double hpw = field.halfPenaltyAreaWidth;
  const double pd = field.penaltyAreaDepth;

  // Teammates: a supporter keeps a wide berth from a teammate that someone else is nearer to.
  for(const OtherRobotsData::Robot& r : others.teammates)
  {
    const Vector2<>& position = r.pose.translation;
    double radius = closeRadius;
    if(!striker && !goalie)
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

  if(request.ballObstacleRadius > 0.f)
    addRound(ball.x, ball.y, request.ballObstacleRadius);

  // Goal nets: the two sides and the back of each goal.
  addLine(-hl, hgw, -hl - gd, hgw);
  addLine(-hl, -hgw, -hl - gd, -hgw);
  addLine(-hl - gd, hgw, -hl - gd, -hgw);
  addLine(hl, hgw, hl + gd, hgw);
  addLine(hl, -hgw, hl + gd, -hgw);
  addLine(hl + gd, hgw, hl + gd, -hgw);

  if(playMode == playOn && !goalie)
  {
    const double ownBallDistance = (ball - self).abs();
    int nearer = 0;
    for(const OtherRobotsData::Robot& r : others.teammates)
      if((ball - r.pose.translation).abs() < ownBallDistance)
        ++nearer;
    if(nearer == 1)
      addRound(ball.x, ball.y, closeRadius);
    else if(nearer >= 2)
      addRound(ball.x, ball.y, striker ? closeRadius : wideRadius);
  }

  if(!goalie)
  {
    int inPenaltyArea = 0;
    for(const OtherRobotsData::Robot& r : others.teammates)
      if(std::abs(r.pose.translation.y) < hpw && r.pose.translation.x < -hl + pd)
        ++inPenaltyArea;
    if(inPenaltyArea > 2 || (playMode == ownGoalKick && target.x > -hl + pd))
    {
      addLine(-hl, hpw, -hl + pd, hpw);
      addLine(-hl + pd, hpw, -hl + pd, -hpw);
      addLine(-hl + pd, -hpw, -hl, -hpw);
      addLine(-hl, -hpw, -hl, hpw);
    }
  }
  if(playMode == oppGoalKick)
  {
    addLine(hl, hpw, hl - pd, hpw);
    addLine(hl - pd, hpw, hl - pd, -hpw);
    addLine(hl - pd, -hpw, hl, -hpw);
    addLine(hl, -hpw, hl, hpw);
  }

  if(playMode == oppFreeKick || playMode == oppKickOff || playMode == oppKickIn || playMode == oppCornerKick)
    addRound(ball.x, ball.y, field.freeKickMoveDist + 0.2);
  else if(!striker && !goalie)
    addRound(ball.x, ball.y, supporterBallRadius);
}

MAKE_MODULE(PathPlanning)
