#pragma once

#include "math/RotationMatrix.h"

// A pose in space: a rotation and a translation (m). Applied to a point, the
// point is rotated first and then translated.
class Pose3D : public Streamable
{
public:
  RotationMatrix rotation;
  Vector3<> translation;

  Pose3D() = default;
  Pose3D(const RotationMatrix& rotation, const Vector3<>& translation) : rotation(rotation), translation(translation) {}
  explicit Pose3D(const RotationMatrix& rotation) : rotation(rotation) {}
  explicit Pose3D(const Vector3<>& translation) : translation(translation) {}
  Pose3D(double x, double y, double z) : translation(x, y, z) {}

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "rotation", rotation);
    streamMember(in, out, "translation", translation);
  }

  // The point given in this pose's frame, expressed in the parent frame.
  Vector3<> operator*(const Vector3<>& point) const { return rotation * point + translation; }

  // Places the other pose (given in this pose's frame) into this pose's
  // parent frame, in place.
  Pose3D& concatenate(const Pose3D& other)
  {
    translation = translation + rotation * other.translation;
    rotation = rotation * other.rotation;
    return *this;
  }

  Pose3D operator*(const Pose3D& other) const { return Pose3D(*this).concatenate(other); }

  Pose3D inverse() const
  {
    const RotationMatrix inverted = rotation.invert();
    return Pose3D(inverted, -(inverted * translation));
  }

  bool operator==(const Pose3D& other) const
  {
    return rotation == other.rotation && translation == other.translation;
  }
  bool operator!=(const Pose3D& other) const { return !(*this == other); }
};
