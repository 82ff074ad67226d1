/*
 * Provides element-wise arithmetic, comparison, length and streaming for short numeric vectors
 * whose size is fixed at compile time. The compound assignments do the arithmetic in place, and
 * the binary operators apply them to a copy, so a change to one reaches its counterpart. Lengths
 * build on the dot product: abs() takes the root of squareAbs(), which multiplies the vector by
 * itself.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "framework/Streamable.h"

// The element storage of Vector, its second base after Streamable.
template <int n, class V>
struct VectorData
{
  V v[n];
};

// A fixed-size vector of n elements; a default vector is all zero.
template <int n = 2, class V = float>
class Vector : public Streamable, public VectorData<n, V>
{
  // The upper limit matches the ten entries of the name table in serialize(), which is indexed up
  // to n - 1.
  static_assert(n >= 1 && n <= 10, "elements are named by one decimal digit");

public:
  // The empty braces zero the array; without them, arithmetic elements would start indeterminate.
  Vector() : VectorData<n, V>{} {}

  // From exactly n elements.
  template <class... Elements,
            class = std::enable_if_t<sizeof...(Elements) == n && std::conjunction_v<std::is_arithmetic<Elements>...>>>
  Vector(Elements... elements) : VectorData<n, V>{{static_cast<V>(elements)...}}
  {
  }

  // Each element is a plain value named by its index ("0", "1", ...).
  void serialize(InStream* in, OutStream* out) override
  {
    static const char* const names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for(int i = 0; i < n; ++i)
      streamMember(in, out, names[i], this->v[i]);
  }

  V& operator[](int i) { return this->v[i]; }
  const V& operator[](int i) const { return this->v[i]; }

  Vector& operator+=(const Vector& other)
  {
    for(int i = 0; i < n; ++i)
      this->v[i] += other.v[i];
    return *this;
  }
  Vector& operator-=(const Vector& other)
  {
    for(int i = 0; i < n; ++i)
      this->v[i] -= other.v[i];
    return *this;
  }
  Vector& operator*=(V factor)
  {
    for(int i = 0; i < n; ++i)
      this->v[i] *= factor;
    return *this;
  }
  // The divisor is taken by value, so v /= v[0] is sound: (2, 4) becomes (1, 2), although v[0]
  // changes first.
  Vector& operator/=(V divisor)
  {
    for(int i = 0; i < n; ++i)
      this->v[i] /= divisor;
    return *this;
  }

  Vector operator+(const Vector& other) const { return Vector(*this) += other; }
  Vector operator-(const Vector& other) const { return Vector(*this) -= other; }
  Vector operator-() const
  {
    Vector result;
    for(int i = 0; i < n; ++i)
      result.v[i] = -this->v[i];
    return result;
  }
  Vector operator*(V factor) const { return Vector(*this) *= factor; }
  Vector operator/(V divisor) const { return Vector(*this) /= divisor; }
  friend Vector operator*(V factor, const Vector& vector) { return vector * factor; }

  // Dot product.
  V operator*(const Vector& other) const
  {
    V sum = V();
    for(int i = 0; i < n; ++i)
      sum += this->v[i] * other.v[i];
    return sum;
  }

  bool operator==(const Vector& other) const
  {
    // Exact comparison without tolerance; a NaN element makes a vector unequal even to itself.
    for(int i = 0; i < n; ++i)
      if(this->v[i] != other.v[i])
        return false;
    return true;
  }
  bool operator!=(const Vector& other) const { return !(*this == other); }

  V squareAbs() const { return *this * *this; }
  // For an integer V the root is truncated: (1, 1) has length 1.
  V abs() const { return static_cast<V>(std::sqrt(static_cast<double>(squareAbs()))); }
};
