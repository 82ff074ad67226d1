#pragma once

#include <vector>

// A number of n digits, least significant digit first, that can be
// reinterpreted from one base to another (bases up to 256, each digit a byte).
// The result is the number modulo to^n.
class RadixConverter
{
public:
  explicit RadixConverter(int n) : digits(static_cast<std::size_t>(n), 0), scratch(static_cast<std::size_t>(n), 0) {}

  int length() const { return static_cast<int>(digits.size()); }
  unsigned char* data() { return digits.data(); }
  const unsigned char* data() const { return digits.data(); }
  unsigned char& operator[](int i) { return digits[static_cast<std::size_t>(i)]; }
  unsigned char operator[](int i) const { return digits[static_cast<std::size_t>(i)]; }

  void clear();
  /** Reads the digits as a number in base `from` and writes it in base `to` (Horner's scheme). */
  void convert(int from, int to);

private:
  std::vector<unsigned char> digits;
  std::vector<unsigned char> scratch;
};
