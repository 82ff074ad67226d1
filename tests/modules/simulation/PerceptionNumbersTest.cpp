/*
 * Checks PerceptionNumbers::toFloat and toInt against strtod and strtoll, on hand-picked edge
 * cases and, for reals, on 200000 generated texts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "modules/simulation/PerceptionNumbers.h"

namespace
{
// Goes through double, so the value is rounded twice; strtof rounds once and could differ in the
// last bit.
float referenceFloat(const std::string& text)
{
  return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

int referenceInt(const std::string& text)
{
  // strtoll saturates, so 9223372036854775808 becomes 2^63 - 1, whose low 32 bits are all ones:
  // the result is -1.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::strtoll(text.c_str(), nullptr, 10))));
}

bool sameBits(float a, float b)
{
  // Unlike ==, this tells -0 from 0, so a lost sign in "-0.000" fails.
  return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

// The fast conversions must give exactly what the C library gives, for every
// text the scanner hands them.
TEST(PerceptionNumbers, RealsMatchTheCLibrary)
{
  const char* fixed[] = {"0", "-0", "-0.000", "5.", "5e-", "-1.5e-05", "1e-5", "22.408", "0.1", "0.7", "16777217",
                         "3.4028235e-38", "1e-45", "0.000000000000000000000001", "123456789012345678901234567890",
                         "99999999999999999999e-1", "9.999999999999999e-23", "-340282356779733661637539395458142568448",
                         "1e-400", "1.00000005960464477539", "0.000122070312500000000001"};
  for(const char* text : fixed)
    EXPECT_TRUE(sameBits(PerceptionNumbers::toFloat(text, std::strlen(text)), referenceFloat(text))) << text;

  // The fixed seed produces the same texts on every run.
  std::mt19937 random(7u);
  auto digits = [&random](int count) {
    std::string text;
    for(int i = 0; i < count; ++i)
      text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for(int i = 0; i < 200000; ++i)
  {
    std::string text = random() % 2 ? "-" : "";
    // Every fourth text gets up to 25 integer digits, the others at most 6.
    text += digits(1 + static_cast<int>(random() % (i % 4 == 0 ? 25 : 6)));
    if(random() % 4 != 0)
      text += "." + digits(static_cast<int>(random() % (i % 4 == 1 ? 25 : 7)));
    // Zero digits are possible here, giving texts such as "5e-", where strtod stops before the
    // "e".
    if(random() % 8 == 0)
      text += "e-" + digits(static_cast<int>(random() % 3));
    ASSERT_TRUE(sameBits(PerceptionNumbers::toFloat(text.data(), text.size()), referenceFloat(text))) << text;
  }
}

TEST(PerceptionNumbers, IntegersKeepTheirLow32Bits)
{
  const char* texts[] = {"0", "7", "2147483647", "2147483648", "4294967295", "4294967299", "999999999999999999",
                         "9223372036854775807", "9223372036854775808", "123456789012345678901234567890"};
  for(const char* text : texts)
    EXPECT_EQ(PerceptionNumbers::toInt(text, std::strlen(text)), referenceInt(text)) << text;
  // 4294967299 is 2^32 + 3; the literal 3 checks the wrap without relying on referenceInt.
  EXPECT_EQ(PerceptionNumbers::toInt("4294967299", 10), 3);
}
