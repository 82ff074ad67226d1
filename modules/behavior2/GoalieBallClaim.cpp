#include "modules/behavior2/GoalieBallClaim.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"

namespace
{
constexpr float noOpponentDistance = 100.f;  // m: farther than any opponent on the field
constexpr double opponentGoalBehind = 1.2;   // times half field length: where an absent opponent comes from
constexpr double lyingUprightZ = 0.15;
constexpr double lyingNearGoalie = 5.0;      // m
constexpr float lyingNearBall = 0.6f;        // m: a lying player this close to the ball may still get it
constexpr float lyingPenalty = 5.f;          // m-equivalents of cost
constexpr float turnWeight = 0.7f;           // cost per radian of turn
constexpr double standingSpeed = 0.1;        // relative speed below which the opponent is taken to stand
constexpr double besideOpponent = 0.3;       // m
constexpr double behindLead = 1.0;           // m ahead of the opponent for a player behind it
constexpr double maxRootDistance = 10.0;     // m: roots beyond are not meetings on the field
constexpr double maxLead = 5.0;              // m
constexpr double equalSpeedResidue = 1e-6;   // |F^2 - 1| below which the speeds count as equal
constexpr float twoPi = static_cast<float>(2.0 * pi);
} // namespace

float GoalieBallClaim::angleFromTo(const Vector2<>& w, const Vector2<>& v)
{
  Vector2<> unitW = w;
  const double wLength = w.abs();
  if(wLength != 0.0)
    unitW = w * (1.0 / wLength);
  const double c = v.x * unitW.y - v.y * unitW.x;
  // Clamped: rounding can push the cosine of parallel vectors just past 1.
  const float cosine = std::clamp(static_cast<float>((w * v) / (v.abs() * w.abs())), -1.f, 1.f);
  const float angle = std::acos(cosine);
  return c < 0.0 ? angle : twoPi - angle;
}

float GoalieBallClaim::runCost(const Vector2<>& p, const Vector2<>& t, double halfFieldLength)
{
  const float d = static_cast<float>((t - p).abs());
  if(d == 0.f)
    return 0.f; // already there: no run and no direction to weigh
  const Vector2<> v = t - p;
  const Vector2<> w(halfFieldLength + 1.0 - t.x, 0.0 - t.y);
  float a = angleFromTo(w, v);
  const float piF = static_cast<float>(pi);
  if(!(a >= -piF && a < piF))
    a -= static_cast<float>(static_cast<int>(a / twoPi)) * twoPi;
  if(a >= piF)
    a -= twoPi;
  else if(a < -piF)
    a += twoPi;
  return d * (turnWeight * std::fabs(a) + 1.f);
}

Vector2<> GoalieBallClaim::interceptPoint(const Vector2<>& p, const Vector2<>& o, Vector2<> d)
{
  const double f = d.abs();
  if(!(f > standingSpeed))
    return o;
  const double b = (o - p).abs();
  if(!(b > besideOpponent))
    return o;
  double alpha = static_cast<double>(angleFromTo(d, p - o));
  if(alpha > pi)
    alpha -= 2.0 * pi;

  double s = behindLead;
  if(std::fabs(alpha) < pi / 2.0)
  {
    // Meeting distance s along d: s^2 (F^2 - 1) - 2 F B cos(alpha) s + B^2 = 0.
    const double c = std::cos(alpha);
    const double a = f * f - 1.0;
    if(std::fabs(a) < equalSpeedResidue)
      s = b / (2.0 * c); // equal speeds: the equation is linear
    else
    {
      const double j = -(f * b * c) / a;
      const double k = b * b / a;
      s = std::sqrt(j * j - k) - j;
      if(!(s >= 0.0 && s < maxRootDistance))
        s = -j - std::sqrt(j * j - k);
    }
    if(s > maxLead)
      s = maxLead;
    else if(!(s > 0.0))
      return o;
  }
  return o + d * (s / f);
}

bool GoalieBallClaim::claims(const Vector2<>& ball, const Vector2<>& self, double halfFieldLength,
                             const std::vector<OtherRobotsData::Robot>& teammates,
                             const std::vector<OtherRobotsData::Robot>& opponents)
{
  Vector2<> o(opponentGoalBehind * halfFieldLength, 0.0);
  float best = noOpponentDistance;
  for(const OtherRobotsData::Robot& opponent : opponents)
  {
    const float distance = static_cast<float>((opponent.pose.translation - ball).abs());
    if(distance < best)
    {
      o = opponent.pose.translation;
      best = distance;
    }
  }
  Vector2<> d = ball - o;
  const double length = d.abs();
  if(length != 0.0)
    d = d * (1.0 / length);

  // A run whose meeting point lies beyond the ball goes for the ball itself.
  const auto target = [&](const Vector2<>& position) {
    const Vector2<> i = interceptPoint(position, o, d);
    return (ball - o).abs() > (i - o).abs() ? ball : i;
  };
  const float ownCost = runCost(self, target(self), halfFieldLength);
  int cheaper = 0;
  for(const OtherRobotsData::Robot& mate : teammates)
  {
    const Vector2<>& q = mate.pose.translation;
    float cost = runCost(q, target(q), halfFieldLength);
    if(mate.upright.z < lyingUprightZ && (q - self).abs() < lyingNearGoalie &&
       (q - ball).abs() >= static_cast<double>(lyingNearBall))
      cost += lyingPenalty;
    if(ownCost > cost)
      ++cheaper;
  }
  return cheaper == 0;
}
