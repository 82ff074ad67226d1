#pragma once

#include <algorithm>
#include <cmath>

#include "framework/Streamable.h"

// A 2-D vector; positions are in metres unless the owner says otherwise
// (the camera-side percepts use Vector2<int> in millimetres).
template <class V = double>
class Vector2 : public Streamable
{
public:
  V x = V();
  V y = V();

  Vector2() = default;
  Vector2(V x, V y) : x(x), y(y) {}

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "x", x);
    streamMember(in, out, "y", y);
  }

  V& operator[](int i) { return i == 0 ? x : y; }
  const V& operator[](int i) const { return i == 0 ? x : y; }

  Vector2& operator+=(const Vector2& other)
  {
    x += other.x;
    y += other.y;
    return *this;
  }
  Vector2& operator-=(const Vector2& other)
  {
    x -= other.x;
    y -= other.y;
    return *this;
  }
  Vector2& operator*=(V factor)
  {
    x *= factor;
    y *= factor;
    return *this;
  }
  Vector2& operator/=(V divisor)
  {
    x /= divisor;
    y /= divisor;
    return *this;
  }

  Vector2 operator+(const Vector2& other) const { return Vector2(*this) += other; }
  Vector2 operator-(const Vector2& other) const { return Vector2(*this) -= other; }
  Vector2 operator-() const { return Vector2(-x, -y); }
  Vector2 operator*(V factor) const { return Vector2(*this) *= factor; }
  Vector2 operator/(V divisor) const { return Vector2(*this) /= divisor; }

  friend Vector2 operator*(V factor, const Vector2& vector) { return vector * factor; }

  // Dot product.
  V operator*(const Vector2& other) const { return x * other.x + y * other.y; }

  bool operator==(const Vector2& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Vector2& other) const { return !(*this == other); }

  V squareAbs() const { return x * x + y * y; }
  V abs() const { return static_cast<V>(std::sqrt(static_cast<double>(squareAbs()))); }

  // Direction from the positive x axis, counter-clockwise, in (-pi, pi].
  double angle() const { return std::atan2(static_cast<double>(y), static_cast<double>(x)); }

  // Scales to unit length; a zero vector stays zero.
  Vector2& normalize() { return normalize(V(1)); }
  // Scales to the given length; a zero vector stays zero.
  Vector2& normalize(V length)
  {
    const V len = abs();
    if(len != V())
    {
      x = x * length / len;
      y = y * length / len;
    }
    return *this;
  }

  // Counter-clockwise rotation by the angle (rad).
  Vector2& rotate(double angle)
  {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const V newX = static_cast<V>(c * x - s * y);
    y = static_cast<V>(s * x + c * y);
    x = newX;
    return *this;
  }
  // Quarter turn counter-clockwise.
  Vector2& rotateLeft()
  {
    const V newX = -y;
    y = x;
    x = newX;
    return *this;
  }
  // Quarter turn clockwise.
  Vector2& rotateRight()
  {
    const V newX = y;
    y = -x;
    x = newX;
    return *this;
  }
};

/**
 * The unsigned angle between two vectors, 0 to pi, from the arc cosine in
 * single precision; the cosine is clamped first, so nearly parallel vectors
 * give 0 or pi rather than NaN. 0 when either vector is zero: a direction
 * towards a point one already stands on counts as straight ahead.
 */
inline float unsignedAngle(const Vector2<>& a, const Vector2<>& b)
{
  const double lengths = a.abs() * b.abs();
  if(lengths == 0.0)
    return 0.f;
  return std::acos(static_cast<float>(std::clamp((a * b) / lengths, -1.0, 1.0)));
}

// The point `length` from `from` towards `to`; `from` itself when they
// coincide (normalize leaves a zero vector alone).
inline Vector2<> towards(const Vector2<>& from, const Vector2<>& to, double length)
{
  Vector2<> direction = to - from;
  direction.normalize(length);
  return from + direction;
}
