#pragma once

#include "math/Common.h"
#include "math/Vector2.h"

// A pose in the plane: a rotation (rad, counter-clockwise) and a translation
// (m). Applied to a point, the point is rotated first and then translated.
class Pose2D : public Streamable
{
public:
  double rotation = 0.0;
  Vector2<> translation;

  Pose2D() = default;
  Pose2D(double rotation, double x, double y) : rotation(rotation), translation(x, y) {}
  Pose2D(double rotation, const Vector2<>& translation) : rotation(rotation), translation(translation) {}
  explicit Pose2D(double rotation) : rotation(rotation) {}
  explicit Pose2D(const Vector2<>& translation) : translation(translation) {}

  // The translation is written flat ("x", "y"), not as a nested object.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "rotation", rotation);
    streamMember(in, out, "x", translation.x);
    streamMember(in, out, "y", translation.y);
  }

  // The point given in this pose's frame, expressed in the parent frame.
  Vector2<> operator*(const Vector2<>& point) const
  {
    const double c = std::cos(rotation), s = std::sin(rotation);
    return Vector2<>(translation.x + c * point.x - s * point.y, translation.y + s * point.x + c * point.y);
  }

  // Appends the other pose, given in this pose's frame. The rotation is
  // normalised to [-pi, pi).
  Pose2D& operator+=(const Pose2D& other)
  {
    translation += Vector2<>(other.translation).rotate(rotation);
    rotation = normalizeAngle(rotation + other.rotation);
    return *this;
  }

  // Expresses this pose in the frame of the other: after a -= b, b + a is the
  // old a again. The rotation is normalised to [-pi, pi).
  Pose2D& operator-=(const Pose2D& other)
  {
    const Pose2D o = other; // other may be *this
    translation = (translation - o.translation).rotate(-o.rotation);
    rotation = normalizeAngle(rotation - o.rotation);
    return *this;
  }

  Pose2D operator+(const Pose2D& other) const { return Pose2D(*this) += other; }
  Pose2D operator-(const Pose2D& other) const { return Pose2D(*this) -= other; }

  // The pose that undoes this one: inverse() * (*this * p) == p.
  Pose2D inverse() const
  {
    return Pose2D(normalizeAngle(-rotation), (-translation).rotate(-rotation));
  }

  bool operator==(const Pose2D& other) const
  {
    return rotation == other.rotation && translation == other.translation;
  }
  bool operator!=(const Pose2D& other) const { return !(*this == other); }
};
