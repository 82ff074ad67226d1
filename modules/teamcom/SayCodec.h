#pragma once

#include <string>

#include "modules/teamcom/RadixConverter.h"

class BitField;

// The simulator's say text as a bit buffer: exactly 20 characters of a
// 64-character alphabet carry 120 bits (64^20 = 2^120). Character i is the
// alphabet character whose index is bits 6i..6i+5 of the message.
//
// Also the bit cursor through which the say transport writes and reads the
// team message frame. Sender: reset, write every field, encode. Receiver:
// decode, then read every field. Reads and writes never go beyond the 120
// bits: one that would is refused.
class SayCodec
{
public:
  static constexpr int numOfCharacters = 20;

  SayCodec();

  /** All bits 0, cursor 0. */
  void reset();
  /** Bits per text: 120. */
  int capacity() const { return bitCapacity; }
  /** Bits read or written so far. */
  int position() const { return cursor; }

  /** Copies the field's bits to the buffer at the cursor and advances it; returns the field's size, or -1 (nothing written) when it does not fit. */
  int write(const BitField& field);
  /** Fills the field with the bits at the cursor and advances it; returns the field's size, or -1 (nothing read) when it does not fit. */
  int read(BitField& field);

  /** The buffer as the 20-character text. */
  void encode(std::string& text);
  /** A heard text into the buffer, cursor 0; false when a character is not in the alphabet or there are more than 20. */
  bool decode(const std::string& text);

  const std::string& getAlphabet() const { return alphabet; }

private:
  std::string alphabet;
  int base;
  int reverse[256];
  int bitCapacity;
  RadixConverter converter;
  int cursor = 0;
};
