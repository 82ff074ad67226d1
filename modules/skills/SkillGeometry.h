#pragma once

#include <algorithm>
#include <cmath>

#include "math/Common.h"
#include "math/Vector2.h"

// Angle helpers shared by the ball skills (get ball, kick, dribble).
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
} // namespace SkillGeometry
