/*
 * Runs an object's serialize() over a memory buffer and supplies the value functions its members
 * end in. The buffer calls pass either an InStream or an OutStream and leave the other null, and
 * that null is what selects the direction further down. List counts that come from a stream pass
 * through the two vt functions before a vector is resized.
 */
#include "framework/Streamable.h"

int Streamable::readFromBuffer(const void* buffer)
{
  BufferStream stream(static_cast<void*>(const_cast<void*>(buffer)));
  InStream in(stream, true);
  serialize(&in, nullptr);
  return stream.readPosition;
}

int Streamable::writeToBuffer(void* buffer)
{
  BufferStream stream(buffer);
  OutStream out(stream, true);
  serialize(nullptr, &out);
  return stream.writePosition;
}

int Streamable::readFromBufferChecked(const void* buffer, int size)
{
  BufferStream stream(buffer, size);
  InStream in(stream, true);
  serialize(&in, nullptr);
  // The overrun is looked at only after serialize() has run, so the object may already be changed
  // when -1 comes back.
  return stream.overrun() ? -1 : stream.readPosition;
}

int Streamable::writeToBufferChecked(void* buffer, int size)
{
  BufferStream stream(buffer, size < 0 ? 0 : size);
  OutStream out(stream, true);
  serialize(nullptr, &out);
  return stream.overrun() ? -1 : stream.writePosition;
}

// Tests out first, so in must be valid whenever out is null.
#define VT_STREAM_VALUE(type, write, read) \
  void streamValue(InStream* in, OutStream* out, type& value) \
  { \
    if(out) \
      out->writer->write(value, *out->stream); \
    else \
      in->reader->read(value, *in->stream); \
  }

VT_STREAM_VALUE(bool, writeBool, readBool)
VT_STREAM_VALUE(signed char, writeSignedChar, readSignedChar)
VT_STREAM_VALUE(unsigned char, writeUnsignedChar, readUnsignedChar)
VT_STREAM_VALUE(short, writeShort, readShort)
VT_STREAM_VALUE(unsigned short, writeUnsignedShort, readUnsignedShort)
VT_STREAM_VALUE(int, writeInt, readInt)
VT_STREAM_VALUE(unsigned int, writeUnsignedInt, readUnsignedInt)
VT_STREAM_VALUE(float, writeFloat, readFloat)
VT_STREAM_VALUE(double, writeDouble, readDouble)
VT_STREAM_VALUE(std::string, writeString, readString)

void streamValue(InStream* in, OutStream* out, char& value)
{
  // Going through a signed char gives plain char the same stream form; value is assigned only when
  // reading.
  signed char number = static_cast<signed char>(value);
  streamValue(in, out, number);
  if(in)
    value = static_cast<char>(number);
}

int vt::limitListCount(InStream* in, int count)
{
  if(count < 0)
    return 0;
  // Caps the count before the caller allocates: 1000 elements announced with 12 left become 12. A
  // negative remainder sets no cap.
  const long long left = in->stream->remaining();
  if(left >= 0 && count > left)
    return static_cast<int>(left);
  return count;
}

int vt::readListCount(InStream* in, int count, std::size_t current)
{
  if(in->isChecked())
  {
    // Kept even when less text is left than the list has elements: the
    // element reads refuse such a text, and a refused text changes nothing.
    if(count != static_cast<int>(current))
      in->reject("a list of " + std::to_string(count) + " elements where the value has " + std::to_string(current));
    // Returns the present size even after a reject, so the caller's resize changes nothing.
    return static_cast<int>(current);
  }
  return limitListCount(in, count);
}
