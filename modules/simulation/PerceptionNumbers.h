#pragma once

#include <cstddef>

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

// The number token at text, when there is one: an integer or a decimal in
// the forms above, or "nan" / "NaN". Stores what the grammar makes of the
// token (an integer through toInt, a decimal through toFloat) and returns the
// first byte after it; null when text does not start with such a token. The
// caller checks that this byte ends the token (a space or parenthesis), and
// the text must end with a zero byte.
const char* readNumber(const char* text, float& value);
}
