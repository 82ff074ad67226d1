#pragma once

#include <cstddef>
#include <cstdint>

// Number conversions of the perception scanner. They give the same values as
// the C library conversions (strtol, strtod) in the "C" locale, without their
// cost on the common short numbers of a server message.
namespace PerceptionNumbers
{
// Value of the texts "nan" and "NaN": the server sends them for broken sensor
// values, and a large finite number is easier on the filters than a NaN.
constexpr float notANumber = 1000.f;

// A run of decimal digits, read as a long and kept to its low 32 bits.
int toInt(const char* digits, std::size_t length);

// An optional "-", digits, optionally "." and digits, optionally "e-" and
// digits; read as a double and rounded to single precision.
float toFloat(const char* text, std::size_t length);

namespace detail
{
// Exact powers of ten: every one up to 1e22 is representable in a double.
inline constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// strtod and toInt of the rare numbers the fast paths leave.
float longDecimal(const char* text);
float longInteger(const char* text, std::size_t digits);

// The value of a decimal read as its digits (an integer) and the number of
// decimal places. With at most 15 significant digits the digits form an exact
// integer, and dividing it by 10^scale is a single IEEE division of two exact
// values: correctly rounded, so the same double strtod gives. Everything else
// takes strtod itself, which stops at the first byte after the number.
inline float decimalValue(const char* text, bool negative, std::uint64_t mantissa, int digits, int scale)
{
  if(digits > 15 || scale > 22)
    return longDecimal(text);
  const double magnitude = static_cast<double>(static_cast<std::int64_t>(mantissa)) / powersOfTen[scale];
  return static_cast<float>(negative ? -magnitude : magnitude);
}

// 0 to 9 for a digit, 10 or more for any other byte.
inline unsigned digitValue(char c)
{
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}
} // namespace detail

// The number token at text, when there is one: an integer or a decimal in
// the forms above, or "nan" / "NaN". Stores what the grammar makes of the
// token (an integer through toInt, a decimal through toFloat) and returns the
// first byte after it; null when text does not start with such a token. The
// caller checks that this byte ends the token (a space or parenthesis), and
// the text must end with a zero byte. Inline: the scanner reads most numbers
// of a message through it.
inline const char* readNumber(const char* text, float& value)
{
  using detail::digitValue;
  const char* p = text;
  const bool negative = *p == '-';
  p += negative;
  const char* const integerPart = p;
  std::uint64_t mantissa = 0;
  for(unsigned digit; (digit = digitValue(*p)) < 10; ++p)
    mantissa = mantissa * 10 + digit;
  int digits = static_cast<int>(p - integerPart);
  if(digits == 0)
  {
    if(!negative && ((p[0] == 'n' && p[1] == 'a' && p[2] == 'n') || (p[0] == 'N' && p[1] == 'a' && p[2] == 'N')))
    {
      value = notANumber;
      return p + 3;
    }
    return nullptr;
  }
  int scale = 0; // decimal places
  if(*p == '.')
  {
    const char* const fraction = ++p;
    for(unsigned digit; (digit = digitValue(*p)) < 10; ++p)
      mantissa = mantissa * 10 + digit;
    scale = static_cast<int>(p - fraction);
    digits += scale;
  }
  else if(!negative && *p != 'e') // an integer, kept to its low 32 bits like toInt
  {
    value = digits <= 18 ? static_cast<float>(static_cast<int>(static_cast<std::uint32_t>(mantissa)))
                         : detail::longInteger(text, static_cast<std::size_t>(digits));
    return p;
  }
  if(*p == 'e')
  {
    if(p[1] != '-')
      return nullptr; // "1e5" is a word
    p += 2;
    int exponent = 0;
    for(unsigned digit; (digit = digitValue(*p)) < 10; ++p)
      exponent = exponent < 1000 ? exponent * 10 + static_cast<int>(digit) : 1000; // beyond: leave it to strtod
    scale += exponent;
  }
  value = detail::decimalValue(text, negative, mantissa, digits, scale);
  return p;
}
}
