#include "modules/behavior2/Goalie.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace
{
constexpr double wideClearTolerance = pi_4;        // rad, clearing far enough from the goal
constexpr double narrowClearTolerance = pi / 8.0;  // rad, clearing near it
constexpr float ballShare = 0.33f;                 // of the ball's distance from the goal centre: the goalie's spot
constexpr float penaltyBallShare = 0.9f;           // the same in penalty mode
constexpr double penaltyAreaInset = 0.3;           // m: in penalty mode the goalie stays this far inside its area
constexpr float positionTolerance = 0.2f;          // m
constexpr float noBallObstacle = -1.f;             // the ball is no obstacle
} // namespace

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

  const double L = getFieldDimensions()->halfFieldLength;
  const double ballToGoal = (getBallPos()->absPos - Vector2<>(-L, 0.0)).abs();
  if(shouldClear(ballToGoal))
  {
    log << "closest player" << std::endl;
    request.skill = SkillRequest::kick3;
    request.kickTarget = Pose2D(0.0, L, 0.0);
    // Close to the goal a wide kick would go out over the goal line or into the own goal.
    request.angleTolerance = ballToGoal > halfToleranceDistance(config) ? wideClearTolerance : narrowClearTolerance;
    output.decision = clearBall;
    return;
  }

  log << "positioning" << std::endl;
  output.decision = positioning;
  const Vector2<> toBall = getBallPos()->absPos - Vector2<>(-L, 0.0);
  const double heading = static_cast<float>(std::atan2(toBall.y, toBall.x));
  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = Pose2D(heading, positionTarget());
  moveTo.tolerance = positionTolerance;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = noBallObstacle;
}

bool Goalie::shouldClear(double ballToGoal)
{
  const FieldDimensions& field = *getFieldDimensions();
  const Vector2<>& ball = getBallPos()->absPos;
  const double penaltyFront = static_cast<float>(field.penaltyAreaDepth - field.halfFieldLength); // x of the area's front line
  if(penaltyMode)
    return std::abs(ball.y) < field.halfPenaltyAreaWidth && ball.x < penaltyFront;
  if(getPlayerRole()->closestToBall)
    return ballToGoal < maxGotoBallDistance(config);
  return ballToGoal < alwaysGotoBallDistance(config) && ballToGoal < maxGotoBallDistance(config);
}

Vector2<> Goalie::positionTarget()
{
  const FieldDimensions& field = *getFieldDimensions();
  const double penaltyHalfWidth = field.halfPenaltyAreaWidth;
  const double penaltyFront = static_cast<float>(field.penaltyAreaDepth - field.halfFieldLength);
  const Vector2<> goalCentre(-field.halfFieldLength, 0.0);
  const Vector2<>& robot = getRobotPose()->pose.translation;
  const double factor = penaltyMode ? penaltyBallShare : ballShare;
  const Vector2<> toBall = getBallPos()->absPos - goalCentre;
  const double distance = toBall.abs();
  const double radius = static_cast<float>(std::min(factor * distance, maxDistanceToGoal(config)));
  Vector2<> target = distance == 0.0 ? goalCentre : goalCentre + toBall * (radius / distance);

  const double maxStep = maxWalkTargetDistance(config);
  const Vector2<> step = target - robot;
  if(step.abs() > maxStep)
    target = robot + step * (maxStep / step.abs());
  if(penaltyMode)
  {
    target.x = std::min(target.x, penaltyFront - penaltyAreaInset);
    const double side = penaltyHalfWidth - penaltyAreaInset;
    target.y = std::max(-side, std::min(target.y, side));
  }
  return target;
}

MAKE_MODULE(Goalie)
