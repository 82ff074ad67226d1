/*
 * Compares the numfmt functions and FastOutStream, which write text into a caller's buffer, with
 * tables of exact results. The real and integer tables run values through both the bare formatter
 * and the stream, so the two cannot drift apart. The later tests cover trimming, hex digits,
 * termination and the behaviour at a full buffer, where each step builds on what the stream
 * already holds.
 */
#include "framework/FastOutStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Comparing the returned length with strlen also checks that the formatter ends its text with a
// zero.
std::string real(double value, int precision)
{
  char text[numfmt::maxNumberLength];
  const int n = numfmt::formatReal(text, value, precision);
  EXPECT_EQ(static_cast<int>(std::strlen(text)), n);
  return text;
}

std::string streamed(double value, int precision)
{
  char buffer[64];
  FastOutStream stream(buffer, sizeof(buffer));
  stream.setPrecision(precision);
  stream << value;
  return std::string(stream.data(), stream.length());
}
}

// Ties go to the even digit: 2.0625 at three digits lies midway between 2.062 and 2.063 and keeps
// the 2, while 2.1875 moves up from the odd 7 to 2.188. Negative zero loses its sign. The fixed
// form is bounded by magnitude, so -2147483648 takes the exponent form although it would fit a
// 32-bit int.
TEST(FastOutStreamTest, RealFormattingTable)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    double value;
    int precision;
    const char* text;
  } cases[] = {
    {1.0, 3, "1.000"},
    {0.1, 3, "0.100"},
    {123.456, 3, "123.456"},
    {-7.0, 3, "-7.000"},
    {-0.0, 3, "0.000"},
    {1e-9, 3, "0.000"},
    {0.9996, 3, "1.000"},
    {99.9999, 3, "100.000"},
    {2.0625, 3, "2.062"},   // tie, even last digit stays
    {2.1875, 3, "2.188"},   // tie, odd last digit rounds up
    {0.0005, 3, "0.001"},   // tie on a zero fraction rounds up
    {0.9995, 3, "1.000"},   // tie carries into the whole number
    {1.9995, 3, "2.000"},
    {2147483647.0, 3, "2147483647.000"},
    {2147483648.0, 3, "2.147484e+09"}, // beyond 32 bits: exponent form, precision ignored
    {-2147483648.0, 3, "-2.147484e+09"},
    {0.95, 1, "1.0"},
    {-1.25, 1, "-1.2"},
    {2.5, 0, "2"},
    {3.5, 0, "4"},
    {-2.5, 0, "-2"},
    {0.6, 0, "1"},
    {3.14159, 12, "3.141590000"}, // precision clamped to 9
    {3.14159, -4, "3"},           // negative precision behaves as 0
    {nan, 3, "nan"},
    {inf, 3, "inf"},
    {-inf, 3, "-inf"},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.text) + " at precision " + std::to_string(c.precision));
    EXPECT_EQ(real(c.value, c.precision), c.text);
    EXPECT_EQ(streamed(c.value, c.precision), c.text);
  }
  // A float goes through the same real formatting.
  char buffer[32];
  FastOutStream stream(buffer, sizeof(buffer));
  // No precision is set on this stream, so the three decimals show the default.
  stream << 2.5f;
  EXPECT_STREQ(buffer, "2.500");
}

// The smallest values are the edge cases here, because their magnitude does not fit the signed
// type and a plain negation would overflow.
TEST(FastOutStreamTest, IntegerFormattingTable)
{
  char text[numfmt::maxNumberLength];
  struct Signed
  {
    std::int64_t value;
    const char* text;
  } cases[] = {
    {0, "0"}, {7, "7"}, {-7, "-7"}, {10, "10"}, {1234567, "1234567"},
    {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    {LLONG_MAX, "9223372036854775807"}, {LLONG_MIN, "-9223372036854775808"},
  };
  for(const Signed& c : cases)
  {
    EXPECT_EQ(numfmt::formatInt64(text, c.value), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
    // Values in int range also go through the 32-bit formatter and the stream's int operator. The
    // others are left out, as the cast would change them.
    if(c.value >= INT_MIN && c.value <= INT_MAX)
    {
      EXPECT_EQ(numfmt::formatInt32(text, static_cast<std::int32_t>(c.value)), static_cast<int>(std::strlen(c.text)));
      EXPECT_STREQ(text, c.text);
      char buffer[32];
      FastOutStream stream(buffer, sizeof(buffer));
      stream << static_cast<int>(c.value);
      EXPECT_STREQ(buffer, c.text);
    }
  }
  EXPECT_EQ(numfmt::formatUInt32(text, 4294967295u), 10);
  EXPECT_STREQ(text, "4294967295");
  EXPECT_EQ(numfmt::formatUInt64(text, 18446744073709551615ull), 20);
  EXPECT_STREQ(text, "18446744073709551615");

  char buffer[128];
  FastOutStream stream(buffer, sizeof(buffer));
  // The short and the bool must print as numbers, 65535 and 1, while the char between them prints
  // as a character.
  stream << 3u << ' ' << -4L << ' ' << 5UL << ' ' << -6LL << ' ' << static_cast<unsigned short>(65535) << ' ' << true;
  EXPECT_STREQ(buffer, "3 -4 5 -6 65535 1");
}

// Trimming comes after rounding: 1.9999 at three digits becomes 2.000 and then loses its zeros and
// the point, giving "2". Text in exponent form and "nan" pass unchanged.
TEST(FastOutStreamTest, TrimmedRealsAndHex)
{
  char text[numfmt::maxNumberLength];
  struct Case
  {
    double value;
    int precision;
    const char* text;
  } cases[] = {
    {1.5, 3, "1.5"}, {2.0, 3, "2"}, {1.9999, 3, "2"}, {-0.25, 3, "-0.25"}, {0.1, 6, "0.1"},
    {2.5, 0, "2"}, {2147483648.0, 3, "2.147484e+09"}, {std::nan(""), 3, "nan"},
  };
  for(const Case& c : cases)
  {
    EXPECT_EQ(numfmt::formatRealTrimmed(text, c.value, c.precision), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }

  char hex[9];
  // With a terminator the function returns the start of the text, ready to be used as a string.
  // Without one it returns the position behind the eight digits, where a caller can go on writing.
  EXPECT_EQ(numfmt::formatHex32(hex, 0x1A2Bu, true), hex);
  EXPECT_STREQ(hex, "00001A2B");
  // Filling the buffer first makes an unwanted terminator visible, since the ninth byte must still
  // be 'x'.
  std::memset(hex, 'x', sizeof(hex));
  EXPECT_EQ(numfmt::formatHex32(hex, 0xDEADBEEFu, false), hex + 8);
  EXPECT_EQ(std::string(hex, 9), "DEADBEEFx"); // no terminator asked for
}

TEST(FastOutStreamTest, StringsCharsAndTermination)
{
  char buffer[64];
  FastOutStream stream(buffer, sizeof(buffer));
  stream << std::string("ab\0cd", 5) << "ef" << 'g';
  // The zero inside the string ends its copy; the char writer leaves no terminator.
  EXPECT_EQ(std::string(stream.data(), stream.length()), "abefg");
  stream << 1.0;
  EXPECT_STREQ(buffer, "abefg1.000");
  // Rewinding sets the length back to 0, and the next write starts at the beginning of the buffer.
  stream.rewind();
  EXPECT_EQ(stream.length(), 0u);
  stream << "x";
  EXPECT_STREQ(buffer, "x");
  // Manipulators other than std::endl are ignored; std::endl appends the line end.
  stream << std::flush << std::endl;
  EXPECT_EQ(std::string(stream.data(), stream.length()), "x\n");
}

TEST(FastOutStreamTest, WritesNeverPassTheCapacity)
{
  // Guard bytes around a 16-byte buffer: nothing may be written outside it.
  char memory[16 + 2 * 8];
  std::memset(memory, '#', sizeof(memory));
  char* buffer = memory + 8;
  FastOutStream stream(buffer, 16);
  // The ten digits fit whole, and the number is cut after "1234" at 14 bytes. A number can thus
  // end up shortened to a different valid one, and wasTruncated is what tells the caller.
  stream << "0123456789" << 1234567890 << -3.25 << 'c' << std::string(100, 'z');
  EXPECT_TRUE(stream.wasTruncated());
  EXPECT_EQ(stream.length(), 14u); // two bytes kept for the line end and the zero
  EXPECT_STREQ(buffer, "01234567891234");
  // The line end may use the reserved space, so even a truncated line is properly ended.
  stream << std::endl;
  EXPECT_EQ(std::string(stream.data(), stream.length()), "01234567891234\n");
  stream << std::endl << 'x' << 5 << std::endl; // no room left: nothing more is written
  // A length of 16 fills the buffer completely and leaves no byte for a zero behind the text, so
  // it must be read through data and length from here on.
  EXPECT_EQ(stream.length(), 16u);
  for(int i = 0; i < 8; ++i)
  {
    EXPECT_EQ(memory[i], '#');
    EXPECT_EQ(memory[8 + 16 + i], '#');
  }
}
