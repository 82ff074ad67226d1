/*
 * Reads and writes a single bit, either its own or one inside a parent field.
 */
#pragma once

#include "modules/teamcom/BitField.h"

// One bit.
class BoolBitField : public BitField
{
public:
  BoolBitField() : BitField(1) {}
  BoolBitField(const BitField& parent, int offset) : BitField(parent, offset, 1) {}

  void set(bool value) { setBit(0, value); }
  bool get() const { return getBit(0); }
};
