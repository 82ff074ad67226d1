/*
 * Packs a pose into t + r bits and back, using PositionBitField's coordinate coding for x and y
 * and a sector number for the rotation. set() and get() must split the bits alike.
 */
#include "modules/teamcom/PoseBitField.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/teamcom/PositionBitField.h"

PoseBitField::PoseBitField(const FieldDimensions& fieldDimensions, const BitField& parent, int offset, int t, int r)
  : BitField(parent, offset, t + r), rangeX(fieldDimensions.fieldLength / 2.f),
    rangeY(fieldDimensions.fieldWidth / 2.f), t(t), r(r)
{
}

void PoseBitField::set(const Pose2D& pose)
{
  // x takes the extra bit of an odd t: 13 splits into 7 and 6.
  const int nx = (t + 1) / 2;
  const int ny = t - nx;
  setBits(0, nx, PositionBitField::encodeCoordinate(pose.translation.x, rangeX, nx));
  setBits(nx, ny, PositionBitField::encodeCoordinate(pose.translation.y, rangeY, ny));

  // Not a number codes as rotation 0.
  const double a = std::min(std::isnan(pose.rotation) ? pi : pose.rotation + pi, pi2);
  const double q = a > 0.0 ? a / pi2 : 0.0;
  // Only the low r bits are written: a rotation of pi or more (q = 1) wraps to 0.
  setBits(t, r, static_cast<unsigned>(q * std::ldexp(1.0, r)));
}

Pose2D PoseBitField::get() const
{
  const int nx = (t + 1) / 2;
  const int ny = t - nx;
  // Adding 0.5 gives the middle of the sector: with r = 4, rotation 0 is stored as 8 and reads
  // back as pi/16.
  const double rotation = (getBits(t, r) + 0.5) / std::ldexp(1.0, r) * pi2 - pi;
  return Pose2D(rotation, PositionBitField::decodeCoordinate(getBits(0, nx), rangeX, nx),
                PositionBitField::decodeCoordinate(getBits(nx, ny), rangeY, ny));
}
