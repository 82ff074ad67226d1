#include "modules/behavior2/Goalie.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

void Goalie::init()
{
  penaltyMode = config.getBool("penaltymode", false);
}

void Goalie::update(GoalieOutput& output)
{
  output.decision = noDecision;
  output.active = getPlayerRole()->roleInt == PlayerRole::goalie;
  if(!output.active)
    return;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double penaltyHalfWidth = field.halfPenaltyAreaWidth;
  const double penaltyFront = static_cast<float>(field.penaltyAreaDepth - field.halfFieldLength); // x of the area's front line
  const Vector2<> goalCentre(-L, 0.0);
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const double ballToGoal = (ball - goalCentre).abs();

  bool clear;
  if(penaltyMode)
    clear = std::abs(ball.y) < penaltyHalfWidth && ball.x < penaltyFront;
  else if(getPlayerRole()->closestToBall)
    clear = ballToGoal < maxGotoBallDistance(config);
  else
    clear = ballToGoal < alwaysGotoBallDistance(config) && ballToGoal < maxGotoBallDistance(config);

  if(clear)
  {
    log << "closest player" << std::endl;
    request.skill = SkillRequest::kick3;
    request.kickTarget = Pose2D(0.0, L, 0.0);
    // Close to the goal a wide kick would go out over the goal line or into the own goal.
    request.angleTolerance = ballToGoal > halfToleranceDistance(config) ? pi_4 : pi / 8.0;
    output.decision = clearBall;
    return;
  }

  log << "positioning" << std::endl;
  output.decision = positioning;
  const double factor = penaltyMode ? 0.9f : 0.33f; // share of the ball's distance from the goal centre
  const Vector2<> toBall = ball - goalCentre;
  const double distance = toBall.abs();
  const double heading = static_cast<float>(std::atan2(toBall.y, toBall.x));
  const double radius = static_cast<float>(std::min(factor * distance, maxDistanceToGoal(config)));
  Vector2<> target = distance == 0.0 ? goalCentre : goalCentre + toBall * (radius / distance);

  const double maxStep = maxWalkTargetDistance(config);
  const Vector2<> step = target - robot;
  if(step.abs() > maxStep)
    target = robot + step * (maxStep / step.abs());

  if(penaltyMode)
  {
    // Stay 0.3 m inside the penalty area.
    target.x = std::min(target.x, penaltyFront - 0.3);
    const double side = penaltyHalfWidth - 0.3;
    target.y = std::max(-side, std::min(target.y, side));
  }

  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(heading, target);
  moveTo.tolerance = 0.2f;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = -1.f;
}

MAKE_MODULE(Goalie)
