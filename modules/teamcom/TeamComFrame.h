#pragma once

#include <cmath>
#include <ostream>
#include <vector>

#include "framework/Log.h"
#include "math/Vector2.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/BoolBitField.h"
#include "modules/teamcom/IntBitField.h"
#include "modules/teamcom/PositionBitField.h"

class FieldDimensions;

// The bit layout every team message shares, whatever carries it:
//
//   bits 0..3   sender number (1..11; 0 before the number is known)
//   bit  4      1 when the sender plays from the left
//   bits 5..18  claimed position, a 14-bit PositionBitField
//   bits 19..   chunks: a length L in lengthBits bits, then L bits of data;
//               L = 0 ends the list (written only while lengthBits bits remain)
//
// The frame has no checksum: a reader accepts any bits that keep to this
// layout, so everything read from it is checked before it is used.
//
// `Cursor` is the bit cursor of the transport: int write(const BitField&) and
// int read(BitField&), each returning the field's size, or -1 when the field
// does not fit into the message.
class TeamComFrame
{
public:
  static constexpr int headerBits = 19;
  static constexpr int senderBits = 4;
  static constexpr int positionBits = 14;
  static constexpr int maxSender = 11;

  /** `capacity`: bits one message carries on the transport (120 for say texts). */
  explicit TeamComFrame(int capacity)
    : capacity(capacity),
      lengthBits(static_cast<int>(std::ceil(std::log(static_cast<double>(capacity - headerBits)) / std::log(2.0)))),
      maxChunkBits(capacity - headerBits - lengthBits)
  {
  }

  int getCapacity() const { return capacity; }
  int getLengthBits() const { return lengthBits; }
  /** The largest chunk that fits an otherwise empty message. */
  int getMaxChunkBits() const { return maxChunkBits; }

  /**
   * Writes a whole message: the header, then the chunks in order until the
   * first one that does not fit (it and all later ones are not sent), then
   * the end marker when there is room. A chunk that could never fit is
   * skipped with a warning on the log. Returns the number of bits written.
   */
  template <class Cursor>
  int write(Cursor& cursor, const FieldDimensions& fieldDimensions, int sender, bool leftSide,
            const Vector2<>& position, const std::vector<BitField*>& chunks, Log& log) const
  {
    // Header fields are built in a scratch buffer on the stack, so writing a
    // message needs no heap.
    unsigned char bytes[8] = {};
    const BitField scratch(bytes, 0, 64);
    IntBitField senderField(scratch, 0, senderBits);
    senderField.set(sender);
    cursor.write(senderField);
    BoolBitField sideField(scratch, 0);
    sideField.set(leftSide);
    cursor.write(sideField);
    PositionBitField positionField(fieldDimensions, scratch, 0, positionBits);
    positionField.set(position);
    cursor.write(positionField);

    int used = headerBits;
    IntBitField lengthField(scratch, 0, lengthBits);
    for(const BitField* chunk : chunks)
    {
      const int s = chunk->size();
      if(s > maxChunkBits)
      {
        log << "WARNING: Message skipped. Too long to be sent!" << std::endl;
        continue;
      }
      if(used + lengthBits + s > capacity)
        break;
      lengthField.set(s);
      cursor.write(lengthField);
      cursor.write(*chunk);
      used += lengthBits + s;
    }
    if(used + lengthBits <= capacity)
    {
      lengthField.set(0);
      cursor.write(lengthField);
      used += lengthBits;
    }
    return used;
  }

  /**
   * Reads the header. False when the sender number is above 11 or the
   * side flag differs from the reader's own side; the position is read only
   * after both passed.
   */
  template <class Cursor>
  bool readHeader(Cursor& cursor, const FieldDimensions& fieldDimensions, bool ownLeftSide, int& sender,
                  Vector2<>& position) const
  {
    // The fields lie side by side in the scratch buffer as in the message.
    unsigned char bytes[8] = {};
    const BitField scratch(bytes, 0, 64);
    IntBitField senderField(scratch, 0, senderBits);
    if(cursor.read(senderField) < 0 || senderField.get() > maxSender)
      return false;
    BoolBitField sideField(scratch, senderBits);
    if(cursor.read(sideField) < 0 || sideField.get() != ownLeftSide)
      return false;
    PositionBitField positionField(fieldDimensions, scratch, senderBits + 1, positionBits);
    if(cursor.read(positionField) < 0)
      return false;
    sender = senderField.get();
    position = positionField.get();
    return true;
  }

  /**
   * Reads the chunks after the header and appends them to `chunks` as owning
   * fields. A length above the largest chunk, or one whose chunk would run
   * past the end of the message, rejects the message: it is logged and false
   * is returned. The complete chunks read before it stay appended: each was
   * whole and well delimited, so a later bad length does not make it wrong.
   */
  template <class Cursor>
  bool readChunks(Cursor& cursor, BitFieldPool& chunks, Log& log) const
  {
    unsigned char bytes[8] = {};
    const BitField scratch(bytes, 0, 64);
    IntBitField lengthField(scratch, 0, lengthBits);
    int used = headerBits;
    while(used + lengthBits <= capacity)
    {
      if(cursor.read(lengthField) < 0)
        break;
      const int length = lengthField.get();
      if(length == 0)
        break;
      // After an earlier chunk less than maxChunkBits may be left.
      const int room = capacity - used - lengthBits;
      if(length > maxChunkBits || length > room)
      {
        log << "wrong length l=" << length << " (max " << (length > maxChunkBits ? maxChunkBits : room) << ")"
            << std::endl;
        return false;
      }
      if(cursor.read(chunks.emplace_back(length)) < 0)
      {
        chunks.resize(chunks.size() - 1); // only part of it was there
        return false;
      }
      used += lengthBits + length;
    }
    return true;
  }

private:
  int capacity;
  int lengthBits;
  int maxChunkBits;
};
