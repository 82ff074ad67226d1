#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// The program's own number formatting. Every function writes into a caller's
// character array and returns the number of characters written; unless said
// otherwise a terminating zero follows them (not counted). No allocation, no
// locale, no C library for the digits.
namespace numfmt
{
/** Longest text any writer below produces, terminating zero included. */
constexpr int maxNumberLength = 32;

int formatInt32(char* out, std::int32_t value);
int formatUInt32(char* out, std::uint32_t value);
int formatInt64(char* out, std::int64_t value);
int formatUInt64(char* out, std::uint64_t value);

/**
 * A real with `precision` digits after the point (clamped to 0..9): "nan",
 * the C library's "%e" form above 2147483647 in magnitude, else the integer
 * part, a point and exactly `precision` fraction digits, rounded half to even
 * on the last kept digit (a zero digit counts as even only at the whole-number
 * step, see the .cpp). Needs up to maxNumberLength bytes.
 */
int formatReal(char* out, double value, int precision);

/** As formatReal, but trailing zeros of the fraction are dropped, and the point too when nothing is left of it. */
int formatRealTrimmed(char* out, double value, int precision);

/**
 * Exactly 8 upper-case hexadecimal digits, most significant first.
 * With terminate: a zero follows and the array start is returned; otherwise
 * the position after the eighth digit is returned.
 */
char* formatHex32(char* out, std::uint32_t value, bool terminate);
}

/**
 * Minimal output stream over a caller-supplied buffer. Formats strings and
 * numbers without allocating. Every write is bounded by the capacity: a line
 * that does not fit is cut, so that the end of line and a terminating zero
 * always still fit (two bytes are kept in reserve for them).
 */
class FastOutStream
{
public:
  FastOutStream(char* buffer, std::size_t capacity);
  virtual ~FastOutStream() = default;

  FastOutStream(const FastOutStream&) = delete;
  FastOutStream& operator=(const FastOutStream&) = delete;

  /** Hands the finished line on; nothing to do for a plain stream. */
  virtual void flush() {}

  FastOutStream& operator<<(const std::string& text);
  FastOutStream& operator<<(const char* text);
  FastOutStream& operator<<(char c);
  FastOutStream& operator<<(bool value) { return *this << static_cast<int>(value); }
  FastOutStream& operator<<(short value) { return *this << static_cast<int>(value); }
  FastOutStream& operator<<(unsigned short value) { return *this << static_cast<int>(value); }
  FastOutStream& operator<<(int value);
  FastOutStream& operator<<(unsigned value);
  FastOutStream& operator<<(long value);
  FastOutStream& operator<<(unsigned long value);
  FastOutStream& operator<<(long long value);
  FastOutStream& operator<<(unsigned long long value);
  FastOutStream& operator<<(float value);
  FastOutStream& operator<<(double value);

  /** std::endl appends "\n" and calls flush(); every other manipulator is ignored. */
  FastOutStream& operator<<(std::ostream& (*manipulator)(std::ostream&));

  /** Digits after the point for reals; clamped to 0..9 when used. */
  void setPrecision(int p) { precision = p; }
  int getPrecision() const { return precision; }

  /** Write position back to the buffer start (the text is not cleared). */
  void rewind();

  /** Number of characters written since the last rewind. */
  std::size_t length() const { return static_cast<std::size_t>(pos - start); }

  const char* data() const { return start; }
  std::size_t getCapacity() const { return capacity; }

  /** True when a write since the last rewind had to be cut for lack of room. */
  bool wasTruncated() const { return truncated; }

protected:
  /** Copies up to n characters, stopping at a zero character; cuts at the limit. */
  void append(const char* text, std::size_t n);
  void terminate();

private:
  char* start;
  std::size_t capacity;
  char* pos;
  char* limit; // last position a character may go to before the line end; stays below start + capacity - 1
  int precision = 3;
  bool truncated = false;
};
