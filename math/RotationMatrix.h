#pragma once

#include "math/Matrix3x3.h"

// A rotation in 3-D, stored by columns like Matrix3x3<double>. Angles in rad.
// Products with vectors and matrices come from Matrix3x3; the product of two
// rotations stays a RotationMatrix.
class RotationMatrix : public Matrix3x3<double>
{
public:
  RotationMatrix() = default;
  RotationMatrix(const Matrix3x3<double>& other) : Matrix3x3<double>(other) {}
  RotationMatrix(const Vector3<>& c0, const Vector3<>& c1, const Vector3<>& c2) : Matrix3x3<double>(c0, c1, c2) {}

  // Rz(z) * Ry(y) * Rx(x): applied to a vector, first about x, then y, then z.
  static RotationMatrix fromRollPitchYaw(double x, double y, double z);

  // Rodrigues' rotation by the angle about the axis; the axis is normalised
  // when it is not zero. A zero axis yields cos(angle) times the identity.
  static RotationMatrix fromAxisAngle(const Vector3<>& axis, double angle);

  // Rotation by |v| about v; the identity for the zero vector.
  static RotationMatrix fromRotationVector(const Vector3<>& v) { return fromAxisAngle(v, v.abs()); }

  // this = this * R(angle): the rotation is applied in the matrix's own
  // (already rotated) frame.
  RotationMatrix& rotateX(double angle);
  RotationMatrix& rotateY(double angle);
  RotationMatrix& rotateZ(double angle);

  // The angle about one axis (see the definitions in the source); 0 when the
  // column parts they are taken from have zero length.
  double getXAngle() const;
  double getYAngle() const;
  double getZAngle() const;

  // The rotation axis scaled by the angle. The angle is taken in single
  // precision; cosines outside [-1, 1] and a zero angle yield the zero vector.
  Vector3<> getRotationVector() const;

  // The inverse of a rotation is its transpose.
  RotationMatrix invert() const { return RotationMatrix(transpose()); }

  using Matrix3x3<double>::operator*;
  RotationMatrix operator*(const RotationMatrix& other) const
  {
    return RotationMatrix(Matrix3x3<double>::operator*(static_cast<const Matrix3x3<double>&>(other)));
  }
  RotationMatrix& operator*=(const RotationMatrix& other) { return *this = *this * other; }
};

inline RotationMatrix RotationMatrix::fromRollPitchYaw(double x, double y, double z)
{
  const double cx = std::cos(x), sx = std::sin(x);
  const double cy = std::cos(y), sy = std::sin(y);
  const double cz = std::cos(z), sz = std::sin(z);
  return RotationMatrix(Vector3<>(cz * cy, sz * cy, -sy),
                        Vector3<>(cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx),
                        Vector3<>(cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx));
}

inline RotationMatrix RotationMatrix::fromAxisAngle(const Vector3<>& axis, double angle)
{
  Vector3<> a = axis;
  const double length = a.abs();
  if(length != 0.0)
    a /= length;
  const double c = std::cos(angle), s = std::sin(angle), m = 1.0 - c;
  const double x = a.x, y = a.y, z = a.z;
  return RotationMatrix(Vector3<>(x * x * m + c, x * y * m + z * s, x * z * m - y * s),
                        Vector3<>(x * y * m - z * s, y * y * m + c, y * z * m + x * s),
                        Vector3<>(x * z * m + y * s, y * z * m - x * s, z * z * m + c));
}

inline RotationMatrix& RotationMatrix::rotateX(double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  const Vector3<> c1 = this->c[1];
  this->c[1] = c1 * c + this->c[2] * s;
  this->c[2] = c1 * -s + this->c[2] * c;
  return *this;
}

inline RotationMatrix& RotationMatrix::rotateY(double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  const Vector3<> c0 = this->c[0];
  this->c[0] = c0 * c - this->c[2] * s;
  this->c[2] = c0 * s + this->c[2] * c;
  return *this;
}

inline RotationMatrix& RotationMatrix::rotateZ(double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  const Vector3<> c0 = this->c[0];
  this->c[0] = c0 * c + this->c[1] * s;
  this->c[1] = c0 * -s + this->c[1] * c;
  return *this;
}

// Roll from the third column, negative when it leans towards +y.
inline double RotationMatrix::getXAngle() const
{
  const double h = std::sqrt(c[2].y * c[2].y + c[2].z * c[2].z);
  if(h == 0.0)
    return 0.0;
  const double angle = std::acos(c[2].z / h);
  return c[2].y > 0 ? -angle : angle;
}

// Pitch from the first column, negative when it points upwards.
inline double RotationMatrix::getYAngle() const
{
  const double h = std::sqrt(c[0].x * c[0].x + c[0].z * c[0].z);
  if(h == 0.0)
    return 0.0;
  const double angle = std::acos(c[0].x / h);
  return c[0].z > 0 ? -angle : angle;
}

// Yaw from the first column, negative when it points towards -y.
inline double RotationMatrix::getZAngle() const
{
  const double h = std::sqrt(c[0].x * c[0].x + c[0].y * c[0].y);
  if(h == 0.0)
    return 0.0;
  const double angle = std::acos(c[0].x / h);
  return c[0].y < 0 ? -angle : angle;
}

inline Vector3<> RotationMatrix::getRotationVector() const
{
  // The single-precision steps are deliberate: users compare against values
  // computed this way. Near an angle of pi, sin(t) is tiny and the result is
  // not reliable.
  const float k = static_cast<float>((c[0].x + c[1].y + c[2].z - 1.0) * 0.5);
  if(k > 1.f || k < -1.f)
    return Vector3<>();
  const float t = std::acos(k);
  if(t == 0.f)
    return Vector3<>();
  const double f = t / (2.0 * std::sin(static_cast<double>(t)));
  return Vector3<>((c[1].z - c[2].y) * f, (c[2].x - c[0].z) * f, (c[0].y - c[1].x) * f);
}
