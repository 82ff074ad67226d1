#pragma once

#include <cmath>

// Angle constants in radians.
constexpr double pi = 3.14159265358979323846;
constexpr double pi2 = 2.0 * pi;
constexpr double pi_2 = 0.5 * pi;
constexpr double pi_4 = 0.25 * pi;

// -1, 0 or +1; note that 0 maps to 0.
template <class T>
constexpr int sgn(T value)
{
  return (T(0) < value) - (value < T(0));
}

template <class T>
constexpr T sqr(T value)
{
  return value * value;
}

// Multiplied first, then divided, so that whole degrees convert the same way
// everywhere (the simulator speaks degrees, everything inside radians).
constexpr double fromDegrees(double degrees)
{
  return degrees * pi / 180.0;
}

constexpr double toDegrees(double radians)
{
  return radians * 180.0 / pi;
}

// Brings an angle into [-pi, pi): whole turns (truncated towards zero) are
// removed first, then at most one more turn.
inline double normalizeAngle(double angle)
{
  if(angle >= pi || angle < -pi)
  {
    angle -= std::trunc(angle / pi2) * pi2;
    if(angle >= pi)
      angle -= pi2;
    else if(angle < -pi)
      angle += pi2;
  }
  return angle;
}
