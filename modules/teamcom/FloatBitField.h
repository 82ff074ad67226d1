#pragma once

#include "modules/teamcom/BitField.h"

// A small floating-point number: m mantissa bits, then e exponent bits (bias
// 2^(e-1)), then a sign bit when signed. M = 0, E = 0 is reserved for zero,
// so a tiny non-zero value reads back as the smallest non-zero value, never
// as 0; values beyond the range saturate. Team messages use m = 4, e = 3,
// unsigned for confidences: 0 and 0.06640625 .. 15.5.
class FloatBitField : public BitField
{
public:
  FloatBitField(const BitField& parent, int offset, int m, int e, bool isSigned)
    : BitField(parent, offset, m + e + (isSigned ? 1 : 0)), m(m), e(e), isSigned(isSigned)
  {
  }

  /** Not a number is stored as 0, infinities saturate. */
  void set(double value);
  double get() const;

private:
  int m;
  int e;
  bool isSigned;
};
