#include "modules/simulation/PerceptionNumbers.h"

#include <cstdint>
#include <cstdlib>

namespace PerceptionNumbers
{
namespace
{
bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

int lowBits(std::int64_t value)
{
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
} // namespace

namespace detail
{
float longDecimal(const char* text)
{
  return static_cast<float>(std::strtod(text, nullptr));
}

float longInteger(const char* text, std::size_t digits)
{
  return static_cast<float>(toInt(text, digits));
}
} // namespace detail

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
  return detail::decimalValue(text, negative, mantissa, digits, scale);
}
}
