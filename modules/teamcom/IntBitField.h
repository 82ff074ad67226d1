#pragma once

#include "modules/teamcom/BitField.h"

// An unsigned integer of n bits (n <= 32), least significant bit first.
class IntBitField : public BitField
{
public:
  explicit IntBitField(int n) : BitField(n) {}
  IntBitField(const BitField& parent, int offset, int n) : BitField(parent, offset, n) {}

  /** Bit i of the field = bit i of the value, for i < n; higher value bits are dropped. */
  void set(int value) { setBits(0, size(), static_cast<unsigned>(value)); }
  /** The n bits as an unsigned number. */
  int get() const { return static_cast<int>(getBits(0, size())); }
};
