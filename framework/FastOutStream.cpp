#include "framework/FastOutStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Powers of ten for the fraction digits; doubles so the scaled fraction keeps
// the same rounding as the multiplication it stands for.
const double powersOfTen[10] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0,
                                10000000.0, 100000000.0, 1000000000.0};

int clampPrecision(int precision)
{
  return precision < 0 ? 0 : precision > 9 ? 9 : precision;
}

// Digits of value, most significant first, no terminator; returns the count.
int writeDigits(char* out, std::uint64_t value)
{
  char reversed[20];
  int n = 0;
  do
  {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while(value != 0);
  for(int i = 0; i < n; ++i)
    out[i] = reversed[n - 1 - i];
  return n;
}
}

namespace numfmt
{
int formatUInt64(char* out, std::uint64_t value)
{
  const int n = writeDigits(out, value);
  out[n] = 0;
  return n;
}

int formatInt64(char* out, std::int64_t value)
{
  // The magnitude is taken as unsigned, so the most negative value prints too.
  if(value < 0)
  {
    out[0] = '-';
    return 1 + formatUInt64(out + 1, 0 - static_cast<std::uint64_t>(value));
  }
  return formatUInt64(out, static_cast<std::uint64_t>(value));
}

int formatUInt32(char* out, std::uint32_t value)
{
  return formatUInt64(out, value);
}

int formatInt32(char* out, std::int32_t value)
{
  return formatInt64(out, value);
}

int formatReal(char* out, double value, int precision)
{
  const int p = clampPrecision(precision);
  if(std::isnan(value))
  {
    std::memcpy(out, "nan", 4);
    return 3;
  }
  // -0.0 is not below zero and prints without a sign.
  const bool negative = value < 0.0;
  const double v = negative ? -value : value;
  if(v > 2147483647.0)
  {
    // Outside the 32-bit integer part: the C library's exponent form (inf too).
    const int n = std::snprintf(out, maxNumberLength, "%e", value);
    return n < maxNumberLength ? n : maxNumberLength - 1;
  }

  std::uint64_t whole = static_cast<std::uint32_t>(v);
  int n = 0;
  if(negative)
    out[n++] = '-';
  if(p > 0)
  {
    const double scaled = (v - static_cast<double>(whole)) * powersOfTen[p];
    std::uint32_t fraction = static_cast<std::uint32_t>(scaled);
    const double rest = scaled - fraction;
    // Ties go to the even last digit, except that a zero last digit rounds up.
    if(rest > 0.5 || (rest == 0.5 && (fraction == 0 || (fraction & 1u) != 0)))
      ++fraction;
    if(fraction >= static_cast<std::uint32_t>(powersOfTen[p]))
    {
      fraction = 0;
      ++whole;
    }
    n += writeDigits(out + n, whole);
    out[n++] = '.';
    char digits[10];
    const int count = writeDigits(digits, fraction);
    for(int i = count; i < p; ++i)
      out[n++] = '0';
    std::memcpy(out + n, digits, static_cast<std::size_t>(count));
    n += count;
  }
  else
  {
    const double rest = v - static_cast<double>(whole);
    if(rest > 0.5 || (rest == 0.5 && (whole & 1u) != 0))
      ++whole;
    n += writeDigits(out + n, whole);
  }
  out[n] = 0;
  return n;
}

int formatRealTrimmed(char* out, double value, int precision)
{
  int n = formatReal(out, value, precision);
  if(std::memchr(out, 'e', static_cast<std::size_t>(n)) || !std::memchr(out, '.', static_cast<std::size_t>(n)))
    return n;
  while(out[n - 1] == '0')
    --n;
  if(out[n - 1] == '.')
    --n;
  out[n] = 0;
  return n;
}

char* formatHex32(char* out, std::uint32_t value, bool terminate)
{
  static const char digits[] = "0123456789ABCDEF";
  for(int i = 0; i < 8; ++i)
    out[i] = digits[(value >> (28 - 4 * i)) & 0xFu];
  if(terminate)
  {
    out[8] = 0;
    return out;
  }
  return out + 8;
}
}

FastOutStream::FastOutStream(char* buffer, std::size_t capacity) :
  start(buffer), capacity(capacity), pos(buffer),
  // Two bytes stay free for the end of line and the terminating zero.
  limit(capacity >= 2 ? buffer + capacity - 2 : buffer)
{
  terminate();
}

void FastOutStream::terminate()
{
  if(pos < start + capacity)
    *pos = 0;
}

void FastOutStream::append(const char* text, std::size_t n)
{
  // Whole blocks rather than byte by byte: the logs take every server message
  // and every effector message, about two kilobytes a cycle.
  if(n > 0)
    if(const void* zero = std::memchr(text, 0, n))
      n = static_cast<std::size_t>(static_cast<const char*>(zero) - text);
  const std::size_t room = pos < limit ? static_cast<std::size_t>(limit - pos) : 0;
  if(n > room)
  {
    n = room;
    truncated = true;
  }
  if(n > 0)
    std::memcpy(pos, text, n);
  pos += n;
  terminate();
}

void FastOutStream::rewind()
{
  pos = start;
  truncated = false;
}

FastOutStream& FastOutStream::operator<<(const std::string& text)
{
  append(text.data(), text.size());
  return *this;
}

FastOutStream& FastOutStream::operator<<(const char* text)
{
  if(text)
    append(text, std::strlen(text));
  else
    terminate();
  return *this;
}

FastOutStream& FastOutStream::operator<<(char c)
{
  if(pos < limit)
    *pos++ = c;
  else
    truncated = true;
  return *this;
}

FastOutStream& FastOutStream::operator<<(int value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatInt32(text, value)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(unsigned value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatUInt32(text, value)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(long value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatInt64(text, value)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(unsigned long value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatUInt64(text, value)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(long long value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatInt64(text, value)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(unsigned long long value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatUInt64(text, value)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(float value)
{
  return *this << static_cast<double>(value);
}

FastOutStream& FastOutStream::operator<<(double value)
{
  char text[numfmt::maxNumberLength];
  append(text, static_cast<std::size_t>(numfmt::formatReal(text, value, precision)));
  return *this;
}

FastOutStream& FastOutStream::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
  using Manipulator = std::ostream& (*)(std::ostream&);
  if(manipulator == static_cast<Manipulator>(std::endl))
  {
    // The reserve behind limit guarantees room for the line end of a cut line.
    if(pos < start + capacity)
      *pos++ = '\n';
    flush();
  }
  return *this;
}
