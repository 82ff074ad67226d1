#pragma once

#include "modules/teamcom/BitField.h"

// The bit cursor through which the UDP transport writes and reads the team
// message frame in the data area of a standard message. Bits are counted from
// bit 0 of data[0], least significant bit first; the frame starts at bit 32,
// behind the int32 byte count. A read or write that would pass `limitBits` is
// refused, so a reader bounded by the bytes a datagram really carried never
// sees bytes of an earlier one.
class SPLFrameCursor
{
public:
  static constexpr int countBits = 32;     // the int32 byte count in front of the frame
  static constexpr int frameCapacity = 6208; // bits of the frame after the count: 776 bytes

  SPLFrameCursor(unsigned char* data, int limitBits) : data(data), limitBits(limitBits) {}

  int position() const { return cursor; }

  int write(const BitField& field)
  {
    if(field.size() > limitBits - cursor)
      return -1;
    BitField(data, cursor, field.size()).copyFrom(field);
    cursor += field.size();
    return field.size();
  }

  int read(BitField& field)
  {
    if(field.size() > limitBits - cursor)
      return -1;
    field.copyFrom(BitField(data, cursor, field.size()));
    cursor += field.size();
    return field.size();
  }

private:
  unsigned char* data;
  int limitBits;
  int cursor = countBits;
};
