#include "modules/teamcom/PositionBitField.h"

#include <algorithm>
#include <cmath>

#include "modules/body/representations/FieldDimensions.h"

PositionBitField::PositionBitField(const FieldDimensions& fieldDimensions, int n)
  : BitField(n), rangeX(fieldDimensions.fieldLength / 2.f), rangeY(fieldDimensions.fieldWidth / 2.f)
{
}

PositionBitField::PositionBitField(const FieldDimensions& fieldDimensions, const BitField& parent, int offset, int n)
  : BitField(parent, offset, n), rangeX(fieldDimensions.fieldLength / 2.f), rangeY(fieldDimensions.fieldWidth / 2.f)
{
}

unsigned PositionBitField::encodeCoordinate(double value, double range, int bits)
{
  if(std::isnan(value))
    value = 0.0;
  // The upper bound lies 1 mm inside the area, so its edge goes into the last cell.
  value = std::max(std::min(value, range + 0.5 - 0.001), -(range + 0.5));
  const double cells = std::ldexp(1.0, bits);
  const double cell = (value + range + 0.5) / (2.0 * range + 1.0) * cells;
  // Only a broken field size (no positive range) could put the cell outside;
  // it must still be a cell.
  return cell > 0.0 ? static_cast<unsigned>(std::min(cell, cells - 1.0)) : 0u;
}

double PositionBitField::decodeCoordinate(unsigned k, double range, int bits)
{
  return (k + 0.5) / std::ldexp(1.0, bits) * (2.0 * range + 1.0) - (range + 0.5);
}

void PositionBitField::set(const Vector2<>& position)
{
  const int nx = (size() + 1) / 2;
  const int ny = size() - nx;
  setBits(0, nx, encodeCoordinate(position.x, rangeX, nx));
  setBits(nx, ny, encodeCoordinate(position.y, rangeY, ny));
}

Vector2<> PositionBitField::get() const
{
  const int nx = (size() + 1) / 2;
  const int ny = size() - nx;
  return Vector2<>(decodeCoordinate(getBits(0, nx), rangeX, nx), decodeCoordinate(getBits(nx, ny), rangeY, ny));
}
