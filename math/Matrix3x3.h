#pragma once

#include "math/Vector3.h"

// A 3x3 matrix stored by columns: the element in row i and column j is
// component i of c[j]. A default matrix is the identity.
template <class V = double>
class Matrix3x3 : public Streamable
{
public:
  Vector3<V> c[3];

  Matrix3x3() : c{Vector3<V>(1, 0, 0), Vector3<V>(0, 1, 0), Vector3<V>(0, 0, 1)} {}
  Matrix3x3(const Vector3<V>& c0, const Vector3<V>& c1, const Vector3<V>& c2) : c{c0, c1, c2} {}

  // Each column is a nested object.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "c[0]", c[0]);
    streamMember(in, out, "c[1]", c[1]);
    streamMember(in, out, "c[2]", c[2]);
  }

  Vector3<V>& operator[](int column) { return c[column]; }
  const Vector3<V>& operator[](int column) const { return c[column]; }

  Matrix3x3& operator+=(const Matrix3x3& other)
  {
    c[0] += other.c[0];
    c[1] += other.c[1];
    c[2] += other.c[2];
    return *this;
  }
  Matrix3x3& operator-=(const Matrix3x3& other)
  {
    c[0] -= other.c[0];
    c[1] -= other.c[1];
    c[2] -= other.c[2];
    return *this;
  }
  Matrix3x3& operator*=(V factor)
  {
    c[0] *= factor;
    c[1] *= factor;
    c[2] *= factor;
    return *this;
  }
  Matrix3x3& operator*=(const Matrix3x3& other) { return *this = *this * other; }

  Matrix3x3 operator+(const Matrix3x3& other) const { return Matrix3x3(*this) += other; }
  Matrix3x3 operator-(const Matrix3x3& other) const { return Matrix3x3(*this) -= other; }
  Matrix3x3 operator*(V factor) const { return Matrix3x3(*this) *= factor; }

  // The sum of the columns weighted by the vector's components.
  Vector3<V> operator*(const Vector3<V>& vector) const
  {
    return c[0] * vector.x + c[1] * vector.y + c[2] * vector.z;
  }

  // Column j of the product is this matrix times column j of the other.
  Matrix3x3 operator*(const Matrix3x3& other) const
  {
    return Matrix3x3(*this * other.c[0], *this * other.c[1], *this * other.c[2]);
  }

  bool operator==(const Matrix3x3& other) const
  {
    return c[0] == other.c[0] && c[1] == other.c[1] && c[2] == other.c[2];
  }
  bool operator!=(const Matrix3x3& other) const { return !(*this == other); }

  Matrix3x3 transpose() const
  {
    return Matrix3x3(Vector3<V>(c[0].x, c[1].x, c[2].x),
                     Vector3<V>(c[0].y, c[1].y, c[2].y),
                     Vector3<V>(c[0].z, c[1].z, c[2].z));
  }

  V det() const { return c[0] * (c[1] ^ c[2]); }
};
