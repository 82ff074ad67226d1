#include "modules/behavior2/Interception.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace
{
// The robot's distance to the point s m along the kick line equals
// (s - 0.2) / 1.2: the ball is 1.2 times as fast as the robot, which loses
// 0.2 m. Squared, with a the distance from the kick start to the robot:
// quadratic * s^2 + (linear - 2 a cos(phi)) * s + (a^2 - constant) = 0.
constexpr double quadratic = 0.3055555555555556;  // 1 - 1/1.2^2
constexpr double linear = 0.2777777777777778;     // 2 * 0.2 / 1.2^2
constexpr double constant = 0.027777777777777783; // 0.2^2 / 1.2^2

// m: where the quadratic has no usable root the robot aims this far along the line.
constexpr double fallbackReach = 3.0;

// The smaller root when it is not negative, else the larger when it is
// positive, else the fallback.
double chooseRoot(double a, double b, double c)
{
  const double discriminant = b * b - 4.0 * a * c;
  if(!(discriminant >= 0.0))
    return fallbackReach;
  const double root = std::sqrt(discriminant);
  const double s1 = (-b - root) / (2.0 * a);
  const double s2 = (-b + root) / (2.0 * a);
  const double smaller = std::min(s1, s2);
  const double larger = std::max(s1, s2);
  if(smaller >= 0.0)
    return smaller;
  if(larger > 0.0)
    return larger;
  return fallbackReach;
}

// Distance from the start to the robot and the angle (0..pi) between the
// kick direction and the direction from the start to the robot.
void robotGeometry(const Vector2<>& robot, const Vector2<>& start, double direction, double& a, double& cosPhi)
{
  const Vector2<> toRobot = robot - start;
  a = toRobot.abs();
  cosPhi = std::cos(std::abs(normalizeAngle(direction - toRobot.angle())));
}
} // namespace

Vector2<> Interception::computeInterceptPoint(const Vector2<>& robot, const Vector2<>& start, double direction) const
{
  double a = 0.0, cosPhi = 0.0;
  robotGeometry(robot, start, direction, a, cosPhi);
  const double s = chooseRoot(quadratic, linear - 2.0 * a * cosPhi, a * a - constant);
  return pointOnKickLine(start, direction, s);
}

Vector2<> Interception::computeInterceptPointGeneral(const Vector2<>& robot, const Vector2<>& start,
                                                     double direction, double speedRatio, double offset) const
{
  double a = 0.0, cosPhi = 0.0;
  robotGeometry(robot, start, direction, a, cosPhi);
  const double k2 = speedRatio * speedRatio;
  const double m = 1.0 - 1.0 / k2;
  const double q = 2.0 * offset / k2;
  const double c = a * a - offset * offset / k2;
  // Ball and robot about equally fast: the equation is linear.
  const double s = std::abs(m) < 0.001 ? c / (2.0 * a * cosPhi + q) : chooseRoot(m, -(2.0 * a * cosPhi + q), c);
  return pointOnKickLine(start, direction, s);
}

Vector2<> Interception::pointOnKickLine(const Vector2<>& start, double direction, double s) const
{
  s = std::min(s, maxReach);
  if(!(s > 0.0)) // also a non-finite length
    return start;
  const Vector2<> unit(std::cos(direction), std::sin(direction));
  const Vector2<> p = start + unit * s;

  // A line leaving the field ends on the own goal line or a side line.
  const double L = getFieldDimensions()->halfFieldLength;
  const double W = getFieldDimensions()->halfFieldWidth;
  double w = -1.0;
  if(p.x < -L)
    w = std::abs(start.x + L) / std::abs(p.x - start.x);
  if(p.y < -W)
    w = std::abs(start.y + W) / std::abs(p.y - start.y);
  if(p.y > W)
    w = std::abs(start.y - W) / std::abs(p.y - start.y);
  return w > 0.0 ? start + unit * (s * w) : p;
}

void Interception::update(InterceptPosition& interceptPosition)
{
  const Vector2<>& ball = getBallPos()->absPos;

  // The opponent nearest the ball among those beyond it (seen from the own
  // goal); last cycle's choice is kept unless another is 0.2 m nearer.
  constexpr float keepBonus = 0.2f; // m
  float best = 101.f;               // m, with the bonus of last cycle's choice
  float bestDistance = 101.f;       // m, the chosen opponent's true distance
  const OtherRobotsData::Robot* chosen = nullptr;
  for(const OtherRobotsData::Robot& opponent : getOtherRobots()->opponents)
  {
    if(!(opponent.pose.translation.x > ball.x))
      continue;
    const float d = static_cast<float>((opponent.pose.translation - ball).abs());
    const float ranked = opponent.unum == lastOpponent ? d - keepBonus : d;
    if(ranked < best)
    {
      best = ranked;
      bestDistance = d;
      chosen = &opponent;
    }
  }
  lastOpponent = chosen ? chosen->unum : -1;

  updateIntercepting();
  if(bestDistance < 1.0f)
    opponentNearBall = true;
  else if(bestDistance > 1.2f)
    opponentNearBall = false;

  if(!chosen || !opponentNearBall)
  {
    interceptPosition.points.fill(ball);
    return;
  }

  const Vector2<>& opponent = chosen->pose.translation;
  // Follows the expected direction slowly; the stored value is not wrapped.
  kickDirection += 0.03 * normalizeAngle(expectedKickDirection(opponent) - kickDirection);

  interceptPosition.points[0] =
    intercepting ? pointOrBall(getRobotPose()->pose.translation, opponent) : ball;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
  {
    const Vector2<> point = pointOrBall(mate.pose.translation, opponent);
    // Only player numbers 1..11 have a slot; other numbers come from a faulty report.
    if(mate.unum >= 1 && mate.unum <= 11)
      interceptPosition.points[static_cast<std::size_t>(1 + mate.unum)] = point;
  }
}

void Interception::updateIntercepting()
{
  const double ballDistance = getBallPos()->relativePos.abs();
  if(intercepting && ballDistance < 0.3)
    intercepting = false;
  else if(getPlayerInfo()->unum == 1) // the goalkeeper stays in its goal
    intercepting = false;
  else if(!intercepting && ballDistance > 0.5)
    intercepting = true;
}

double Interception::expectedKickDirection(const Vector2<>& opponent) const
{
  const Vector2<>& ball = getBallPos()->absPos;
  const double L = getFieldDimensions()->halfFieldLength;
  const double toOwnGoal = (Vector2<>(-L, 0.0) - ball).angle();
  if(!(ball.x > -L * 0.5))
    return toOwnGoal;
  // Through the ball from the opponent, but at most 45 degrees off the way to the own goal.
  const double offGoal = normalizeAngle((ball - opponent).angle() - toOwnGoal);
  return toOwnGoal + std::clamp(offGoal, -pi_4, pi_4);
}

Vector2<> Interception::pointOrBall(const Vector2<>& robot, const Vector2<>& opponent) const
{
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<> point = computeInterceptPoint(robot, opponent, kickDirection);
  return (point - opponent).abs() < (ball - opponent).abs() ? ball : point;
}

MAKE_MODULE(Interception)
