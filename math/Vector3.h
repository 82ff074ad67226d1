#pragma once

#include <cmath>

#include "framework/Streamable.h"

// A 3-D vector; positions are in metres unless the owner says otherwise.
// Vector3<signed char> exists for compact percept data.
template <class V = double>
class Vector3 : public Streamable
{
public:
  V x = V();
  V y = V();
  V z = V();

  Vector3() = default;
  Vector3(V x, V y, V z) : x(x), y(y), z(z) {}

  // A signed char element is streamed as a number, not as a character.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "x", x);
    streamMember(in, out, "y", y);
    streamMember(in, out, "z", z);
  }

  V& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  const V& operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

  Vector3& operator+=(const Vector3& other)
  {
    x = static_cast<V>(x + other.x);
    y = static_cast<V>(y + other.y);
    z = static_cast<V>(z + other.z);
    return *this;
  }
  Vector3& operator-=(const Vector3& other)
  {
    x = static_cast<V>(x - other.x);
    y = static_cast<V>(y - other.y);
    z = static_cast<V>(z - other.z);
    return *this;
  }
  Vector3& operator*=(V factor)
  {
    x = static_cast<V>(x * factor);
    y = static_cast<V>(y * factor);
    z = static_cast<V>(z * factor);
    return *this;
  }
  Vector3& operator/=(V divisor)
  {
    x = static_cast<V>(x / divisor);
    y = static_cast<V>(y / divisor);
    z = static_cast<V>(z / divisor);
    return *this;
  }

  Vector3 operator+(const Vector3& other) const { return Vector3(*this) += other; }
  Vector3 operator-(const Vector3& other) const { return Vector3(*this) -= other; }
  Vector3 operator-() const { return Vector3(static_cast<V>(-x), static_cast<V>(-y), static_cast<V>(-z)); }
  Vector3 operator*(V factor) const { return Vector3(*this) *= factor; }
  Vector3 operator/(V divisor) const { return Vector3(*this) /= divisor; }
  friend Vector3 operator*(V factor, const Vector3& vector) { return vector * factor; }

  // Dot product.
  V operator*(const Vector3& other) const { return static_cast<V>(x * other.x + y * other.y + z * other.z); }

  // Cross product (right-handed).
  Vector3 operator^(const Vector3& other) const
  {
    return Vector3(static_cast<V>(y * other.z - z * other.y),
                   static_cast<V>(z * other.x - x * other.z),
                   static_cast<V>(x * other.y - y * other.x));
  }

  bool operator==(const Vector3& other) const { return x == other.x && y == other.y && z == other.z; }
  bool operator!=(const Vector3& other) const { return !(*this == other); }

  V squareAbs() const { return *this * *this; }
  V abs() const { return static_cast<V>(std::sqrt(static_cast<double>(squareAbs()))); }

  // Scales to unit length; a zero vector stays zero.
  Vector3& normalize() { return normalize(V(1)); }
  // Sets the vector to v * length / |v|; a zero vector stays zero.
  Vector3& normalize(V length)
  {
    const V len = abs();
    if(len != V())
    {
      x = static_cast<V>(x * length / len);
      y = static_cast<V>(y * length / len);
      z = static_cast<V>(z * length / len);
    }
    return *this;
  }
};
