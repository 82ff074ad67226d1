#pragma once

#include "math/Vector2.h"
#include "modules/teamcom/BitField.h"

class FieldDimensions;

// A point on the field (m, field coordinates) in n bits: x in the first
// (n + 1) div 2 bits, y in the rest. The coded area reaches half a metre
// beyond the field lines on every side; a value outside it is limited to the
// outermost cell, and every value reads back at the centre of its cell.
class PositionBitField : public BitField
{
public:
  /** Owning; the ranges are half the field length and half the field width. */
  PositionBitField(const FieldDimensions& fieldDimensions, int n);
  PositionBitField(const FieldDimensions& fieldDimensions, const BitField& parent, int offset, int n);

  void set(const Vector2<>& position);
  Vector2<> get() const;

  /** The cell index of one coordinate in `bits` bits over [-(range + 0.5), range + 0.5); not a number codes as 0 m. */
  static unsigned encodeCoordinate(double value, double range, int bits);
  /** The centre of cell k. */
  static double decodeCoordinate(unsigned k, double range, int bits);

private:
  double rangeX; // m, half the field length
  double rangeY; // m, half the field width
};
