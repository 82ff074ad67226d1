#include "modules/simulation/PerceptionNumbers.h"

#include <cstdint>
#include <cstdlib>

namespace PerceptionNumbers
{
namespace
{
// Exact powers of ten: every one up to 1e22 is representable in a double.
constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

// 0 to 9 for a digit, 10 or more for any other byte.
unsigned digitValue(char c)
{
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// The value of a decimal read as its digits (an integer) and the number of
// decimal places. With at most 15 significant digits the digits form an exact
// integer, and dividing it by 10^scale is a single IEEE division of two exact
// values: correctly rounded, so the same double strtod gives. Everything else
// takes strtod itself, which stops at the first byte after the number.
float decimalValue(const char* text, bool negative, std::uint64_t mantissa, int digits, int scale)
{
  if(digits > 15 || scale > 22)
    return static_cast<float>(std::strtod(text, nullptr));
  const double magnitude = static_cast<double>(mantissa) / powersOfTen[scale];
  return static_cast<float>(negative ? -magnitude : magnitude);
}

int lowBits(std::int64_t value)
{
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
} // namespace

int toInt(const char* digits, std::size_t length)
{
  // Up to 18 digits cannot overflow a 64-bit accumulator; longer runs take the
  // library path, which saturates like the C conversion does.
  std::int64_t value = 0;
  if(length <= 18)
  {
    for(std::size_t i = 0; i < length; ++i)
      value = value * 10 + (digits[i] - '0');
  }
  else
    value = std::strtoll(digits, nullptr, 10); // stops at the first byte after the digits
  return lowBits(value);
}

float toFloat(const char* text, std::size_t length)
{
  // The server's numbers are short decimals ("-0.000", "22.408").
  const char* p = text;
  const char* const end = text + length;
  const bool negative = p < end && *p == '-';
  p += negative;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int scale = 0; // decimal places
  for(; p < end && isDigit(*p); ++p, ++digits)
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
  if(p < end && *p == '.')
    for(++p; p < end && isDigit(*p); ++p, ++digits, ++scale)
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
  if(p < end && *p == 'e') // "e-" with or without digits
  {
    p += 2;
    int exponent = 0;
    for(; p < end && exponent < 1000; ++p)
      exponent = exponent * 10 + (*p - '0');
    scale += exponent;
    if(p < end)
      scale = 1000; // absurdly long exponent: leave it to strtod
  }
  return decimalValue(text, negative, mantissa, digits, scale);
}

const char* readNumber(const char* text, float& value)
{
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
  else if(!negative && *p != 'e') // an integer
  {
    value = static_cast<float>(digits <= 18 ? lowBits(static_cast<std::int64_t>(mantissa))
                                            : toInt(text, static_cast<std::size_t>(digits)));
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
  value = decimalValue(text, negative, mantissa, digits, scale);
  return p;
}
}
