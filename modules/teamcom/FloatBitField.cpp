#include "modules/teamcom/FloatBitField.h"

#include <cmath>

void FloatBitField::set(double value)
{
  const int maxExponent = (1 << e) - 1;
  const int bias = 1 << (e - 1);
  if(value == 0.0 || std::isnan(value) || (!isSigned && value < 0.0))
  {
    setBits(0, size(), 0);
    return;
  }
  const bool negative = isSigned && value < 0.0;
  double a = negative ? -value : value;

  // Normalise a into [1 - 2^-(m+2), 2 - 2^-(m+1)) so that the rounded mantissa
  // stays below 2^m. The loops stop once the exponent is certain to saturate
  // or underflow, which also ends them for infinities and denormals.
  const double f = std::ldexp(1.0, -(m + 1));
  int k = 0;
  while(a >= 2.0 - f && k + bias <= maxExponent)
  {
    a /= 2.0;
    ++k;
  }
  while(a < 1.0 - f / 2.0 && k + bias >= 0)
  {
    a *= 2.0;
    --k;
  }

  int exponent = k + bias;
  int mantissa = 0;
  if(exponent > maxExponent)
  {
    exponent = maxExponent;
    mantissa = (1 << m) - 1;
  }
  else if(exponent >= 0)
    mantissa = static_cast<int>((a - 1.0) * (1 << m) + 0.5);
  if(exponent < 0 || (exponent == 0 && mantissa == 0))
  {
    exponent = 0;
    mantissa = 1;
  }

  setBits(0, m, static_cast<unsigned>(mantissa));
  setBits(m, e, static_cast<unsigned>(exponent));
  if(isSigned)
    setBit(m + e, negative);
}

double FloatBitField::get() const
{
  const int mantissa = static_cast<int>(getBits(0, m));
  const int exponent = static_cast<int>(getBits(m, e));
  const int bias = 1 << (e - 1);
  const bool negative = isSigned && getBit(m + e);
  double value;
  if(mantissa == 0 && exponent == 0)
    value = negative ? std::ldexp(1.0, -bias) : 0.0;
  else
    value = std::ldexp(1.0 + static_cast<double>(mantissa) / (1 << m), exponent - bias);
  return negative ? -value : value;
}
