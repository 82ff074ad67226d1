/*
 * Builds owning and viewing bit fields and moves numbers and whole fields one bit at a time
 * through getBit() and setBit(), so a run may start at any bit and cross byte borders.
 */
#include "modules/teamcom/BitField.h"

BitField::BitField(int size)
  : bits(size), bitOffset(0), view(false), inlineBytes(),
    owned(size > inlineBits ? new unsigned char[static_cast<unsigned>((size - 1) / 8 + 1)]() : nullptr),
    data(owned ? owned.get() : inlineBytes)
{
}

BitField::BitField(unsigned char* data, int bitOffset, int size)
  : bits(size), bitOffset(bitOffset & 7), view(true), data(data + (bitOffset >> 3))
{
}

BitField::BitField(const BitField& parent, int offset, int size)
  : bits(size), bitOffset((parent.bitOffset + offset) & 7), view(true),
    data(parent.data + ((parent.bitOffset + offset) >> 3))
{
}

unsigned BitField::getBits(int from, int count) const
{
  unsigned value = 0;
  for(int i = 0; i < count; ++i)
    if(getBit(from + i))
      value |= 1u << i;
  return value;
}

void BitField::setBits(int from, int count, unsigned value)
{
  for(int i = 0; i < count; ++i)
    setBit(from + i, (value >> i) & 1u);
}

void BitField::copyFrom(const BitField& source, int to)
{
  for(int i = 0; i < source.bits; ++i)
    setBit(to + i, source.getBit(i));
}
