#pragma once

#include <memory>

// A run of bits inside a byte buffer: the one primitive of the team-message
// packing. Bit i of a field is bit ((bitOffset + i) mod 8) of byte
// ((bitOffset + i) div 8) counted from `data`, least significant bit first, so
// a field that starts inside a byte continues in the low bits of the next one.
//
// A field either owns its bytes or views bits of a caller's buffer or of
// another field; a view must not outlive the bytes it views. Fields are never
// copied. An owning field of up to inlineBits bits (every chunk of a 120-bit
// team message) keeps its bytes inside the object, so making one allocates
// nothing; only longer ones take their bytes from the heap. Indices are not checked here: every caller sizes its fields to fit
// its buffer, and the readers of heard messages check the sizes before they
// build a field.
class BitField
{
public:
  static constexpr int inlineBits = 128;

  /** Owns ((size - 1) div 8) + 1 bytes, cleared. */
  explicit BitField(int size);
  /** Views `size` bits of a caller's buffer, starting at bit `bitOffset` of data[0]. */
  BitField(unsigned char* data, int bitOffset, int size);
  /** Views `size` bits of another field, starting at its bit `offset`. */
  BitField(const BitField& parent, int offset, int size);

  BitField(const BitField&) = delete;
  BitField& operator=(const BitField&) = delete;

  int size() const { return bits; }
  bool isView() const { return view; }

  bool getBit(int i) const
  {
    const int at = bitOffset + i;
    return (data[at >> 3] >> (at & 7)) & 1;
  }

  void setBit(int i, bool value)
  {
    const int at = bitOffset + i;
    const unsigned char mask = static_cast<unsigned char>(1u << (at & 7));
    if(value)
      data[at >> 3] = static_cast<unsigned char>(data[at >> 3] | mask);
    else
      data[at >> 3] = static_cast<unsigned char>(data[at >> 3] & ~mask);
  }

  /** Bits `from`..`from`+count-1 as an unsigned number, bit `from` least significant; count <= 32. */
  unsigned getBits(int from, int count) const;
  /** Writes the low `count` bits of value to bits `from`..`from`+count-1; count <= 32. */
  void setBits(int from, int count, unsigned value);

  /** Copies all bits of `source` to bits `to`.. of this field. */
  void copyFrom(const BitField& source, int to = 0);

private:
  int bits;
  int bitOffset; // 0..7 after normalisation; 0 for an owning field
  bool view;
  unsigned char inlineBytes[inlineBits / 8];
  std::unique_ptr<unsigned char[]> owned; // the bytes of an owning field longer than inlineBits
  unsigned char* data;
};
