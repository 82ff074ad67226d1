#pragma once

#include "math/Pose2D.h"
#include "modules/teamcom/BitField.h"

class FieldDimensions;

// A pose on the field in t + r bits: the translation coded as a
// PositionBitField of t bits, then the rotation (rad) in r bits as one of 2^r
// sectors starting at -pi. A rotation of pi or more wraps to the first sector.
class PoseBitField : public BitField
{
public:
  PoseBitField(const FieldDimensions& fieldDimensions, const BitField& parent, int offset, int t, int r);

  void set(const Pose2D& pose);
  Pose2D get() const;

private:
  double rangeX; // m, half the field length
  double rangeY; // m, half the field width
  int t;
  int r;
};
