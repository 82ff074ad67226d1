#pragma once

#include <algorithm>
#include <cmath>

#include "math/Common.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"

// Geometry shared by the ball skills (get ball, kick, dribble).
namespace SkillGeometry
{
/**
 * The signed angle (rad) from `from` to `to`, counter-clockwise positive, in
 * (-pi, pi]: the single-precision arc cosine of the normalised dot product,
 * negated when `to` lies clockwise of `from`. 0 when either vector is zero
 * (no direction to compare).
 */
inline float signedAngle(const Vector2<>& from, const Vector2<>& to)
{
  const double lengths = from.abs() * to.abs();
  if(lengths == 0.0 || !std::isfinite(lengths))
    return 0.f;
  const float cosine = static_cast<float>(std::clamp((from * to) / lengths, -1.0, 1.0));
  float angle = std::acos(cosine);
  if(from.x * to.y - from.y * to.x < 0.0)
    angle = -angle;
  if(angle <= -static_cast<float>(pi))
    angle = static_cast<float>(pi);
  return angle;
}

/** The part of an angle beyond +-limit: angle - limit above it, angle + limit below -limit, else 0. */
inline float beyond(float angle, float limit)
{
  if(angle > limit)
    return angle - limit;
  if(angle < -limit)
    return angle + limit;
  return 0.f;
}

/** The vector rotated counter-clockwise by the angle (rad). */
inline Vector2<> rotated(Vector2<> vector, double angle)
{
  return vector.rotate(angle);
}

/**
 * Where a robot coming from `robot` stands to play the ball at `ball` towards
 * `target` with the foot whose kick point (robot coordinates) is `kickPoint`
 * (all m, field coordinates otherwise): facing along the line from the ball to
 * the target, the kick point on that line, backed off behind the ball the more
 * the robot comes from the side (at most 0.3 m); beyond 45 degrees off the
 * line the point swings round towards the robot.
 */
inline Pose2D getBallPose(const Vector2<>& ball, const Vector2<>& target, const Vector2<>& robot,
                          const Vector2<>& kickPoint)
{
  const Vector2<> t = target - ball; // the kick direction
  // 0 when the robot stands behind the ball on the line to the target.
  const float phi = signedAngle(t, ball - robot);
  const float e1 = beyond(phi, static_cast<float>(pi / 16.0));
  const float e2 = beyond(phi, static_cast<float>(pi_4));
  const double backOff = std::min(0.2 * std::abs(e1), 0.3);
  Vector2<> offset;
  if(t.abs() != 0.0)
    offset = t * (-backOff / t.abs());
  offset.rotate(e2);
  const float h = static_cast<float>(std::atan2(t.y, t.x));
  return Pose2D(h, ball + offset - rotated(kickPoint, h));
}
} // namespace SkillGeometry
