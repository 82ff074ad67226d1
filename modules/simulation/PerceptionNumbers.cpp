#include "modules/simulation/PerceptionNumbers.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace PerceptionNumbers
{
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
    value = std::strtoll(digits, nullptr, 10); // the scanner's text ends with a zero byte
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

float toFloat(const char* text, std::size_t length)
{
  // from_chars is correctly rounded like strtod; it refuses only what is out of
  // the double range, where strtod's infinity or zero is the expected result.
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(text, text + length, value);
  if(result.ec != std::errc())
    value = std::strtod(text, nullptr);
  return static_cast<float>(value);
}
}
