#include "modules/skills/SkillDribble.h"

#include <algorithm>
#include <cmath>

#include "modules/skills/SkillGeometry.h"

using SkillGeometry::rotated;

namespace
{
constexpr double ballVisibilityRate = 0.02; // per cycle: the ball-seen flag's low-pass
constexpr float targetBehindShift = 100.f;  // m, the target shift when the target lies behind the robot
constexpr double lostVisibility = 0.01;     // dribbling stops with the ball seen less
constexpr double startVisibility = 0.1;     // and starts only with it seen more
constexpr float startLateral = 0.05f;       // m, the ball must lie this near the kick point's line
constexpr float walkTolerance = 0.1f;       // m
constexpr float noBallObstacle = -1.f;      // the ball is no obstacle
constexpr double swerveBallDistance = 0.17; // m: at the ball, an opponent ...
constexpr float swerveOpponentDistance = 1.6f; // m, ... this near the robot ...
constexpr float swerveDegrees = 80.f;       // deg, ... is passed at least this far off its direction
constexpr double firstDribbleStep = 0.09;   // m
constexpr double dribbleAvoidFrom = 0.3;    // m from the ball: obstacles are avoided farther away
constexpr double fullDribbleStep = 1.0;     // m, the farthest dribbling target
} // namespace

void SkillDribble::init()
{
  dribbling = false;
  visibility = 0.0;
}

void SkillDribble::update(SkillDribbleOutput& output)
{
  const SkillRequest& request = *getSkillRequest();
  output.active = request.skill == SkillRequest::dribble;
  if(!output.active)
    return;

  const View view = observe(request);
  const bool wasDribbling = dribbling;
  visibility += ballVisibilityRate * ((getBallPercept()->updated ? 1.0 : 0.0) - visibility);
  updateDribbling(view);
  if(dribbling)
    requestDribbleStep(view, wasDribbling, output.moveToRequest);
  else
    requestGetBallPose(view, output.moveToRequest);
}

SkillDribble::View SkillDribble::observe(const SkillRequest& request) const
{
  // While dribbling the robot's own estimate of the ball.
  const BallPosData& ball = dribbling ? static_cast<const BallPosData&>(*getLocalBallPos())
                                      : static_cast<const BallPosData&>(*getBallPos());
  View view;
  view.ball = ball.absPos;
  view.ballRelative = ball.relativePos;
  view.ballDistance = ball.relativePos.abs();
  const Pose2D& pose = getRobotPose()->pose;
  view.robot = pose.translation;
  view.heading = pose.rotation;
  view.target = request.kickTarget.translation;
  view.kickPoint = getActiveFoot()->kickPoint;

  const Vector2<>& b = view.ball;
  const Vector2<>& T = view.target;
  const float phi1 =
    static_cast<float>(toDegrees(SkillGeometry::signedAngle(Vector2<>(1.0, 0.0).rotate(view.heading), T - view.robot)));
  view.targetShift = std::abs(phi1) <= 90.f ? static_cast<float>((b - T).abs() * std::sin(fromDegrees(std::abs(phi1))))
                                            : targetBehindShift;
  view.footPoint = view.robot + rotated(Vector2<>(0.0, view.kickPoint.y), view.heading);
  view.footAngle = static_cast<float>(toDegrees(normalizeAngle(SkillGeometry::signedAngle(T - b, b - view.footPoint))));
  return view;
}

void SkillDribble::updateDribbling(const View& view)
{
  const double ballDist = view.ballDistance;
  if(dribbling)
  {
    const double stopDistance = stopBallDist(config);
    const double stopAngle = stopAngleToBallAndTarget(config);
    const double stopShift = stopTargetShift(config);
    if(ballDist > stopDistance || (std::abs(view.footAngle) > stopAngle && view.targetShift > stopShift) ||
       visibility < lostVisibility)
      dribbling = false;
  }
  else
  {
    const double startDistance = startBallDist(config);
    const double startAngle = startAngleToBallAndTarget(config);
    const double startShift = startTargetShift(config);
    const float lateral = static_cast<float>(ballDist * std::sin(view.ballRelative.angle()) - view.kickPoint.y);
    if(std::abs(lateral) < startLateral && ballDist < startDistance &&
       (std::abs(view.footAngle) < startAngle || view.targetShift < startShift) && visibility > startVisibility)
      dribbling = true;
  }
}

void SkillDribble::requestGetBallPose(const View& view, MoveToRequest& moveTo)
{
  // Positioning: the get-ball pose behind the ball.
  moveTo.active = true;
  moveTo.target = SkillGeometry::getBallPose(view.ball, view.target, view.robot, view.kickPoint);
  moveTo.tolerance = walkTolerance;
  moveTo.avoidObstacles = view.ballDistance > ignoreObstacleBallDist(config);
  moveTo.ballObstacleRadius = noBallObstacle;
}

void SkillDribble::requestDribbleStep(const View& view, bool wasDribbling, MoveToRequest& moveTo)
{
  const Vector2<>& b = view.ball;
  const double rho = view.heading;
  // Walk from the foot's lateral point through the ball (robot coordinates).
  Vector2<> w = rotated(b - view.footPoint, -rho);

  float bestBallDistance = 100.f; // m
  float opponentDistance = 100.f; // that opponent's distance to this robot, m
  float alpha = 0.f;              // degrees from the heading to the direction ball -> opponent
  for(const OtherRobotsData::Robot& robot : getOtherRobots()->opponents)
  {
    const float distance = static_cast<float>((robot.pose.translation - b).abs());
    if(distance < bestBallDistance)
    {
      bestBallDistance = distance;
      opponentDistance = static_cast<float>((robot.pose.translation - view.robot).abs());
      alpha = static_cast<float>(toDegrees(normalizeAngle((robot.pose.translation - b).angle() - rho)));
    }
  }
  // Swerve away from an opponent at the ball: at least 80 degrees off its direction.
  if(view.ballDistance < swerveBallDistance && opponentDistance < swerveOpponentDistance &&
     std::abs(alpha) < swerveDegrees)
    w.rotate(fromDegrees(alpha > 0.f ? alpha - swerveDegrees : alpha + swerveDegrees));
  // The first dribbling target is a short step, so the walk starts gently.
  // The later ones lie far enough ahead for the walk to keep going, and the
  // nearer they lie, the slower it walks through the ball: each step pushes
  // the ball, and a fast one kicks it away. With the ball still farther off
  // than that, the target reaches to short of it (at most a full step): a
  // short target there lay in front of an opponent standing between the
  // robot and the ball, inside the planner's disc around it, where the planner
  // finds no way, and the robot stood behind the opponent as long as the ball
  // lay still.
  double length = firstDribbleStep;
  if(wasDribbling)
    length = std::max(dribbleTargetDist(config), std::min(fullDribbleStep, view.ballDistance - dribbleAvoidFrom));
  w.normalize(length);

  moveTo.active = true;
  moveTo.target.translation = view.robot + rotated(w, rho);
  moveTo.target.rotation = rho;
  moveTo.tolerance = walkTolerance;
  moveTo.avoidObstacles = view.ballDistance > dribbleAvoidFrom;
  moveTo.ballObstacleRadius = noBallObstacle;
}

MAKE_MODULE(SkillDribble)
